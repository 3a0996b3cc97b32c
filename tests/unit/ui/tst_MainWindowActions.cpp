/*
 * Drives MainWindowActions against a ControllerHarness and checks what an action leaves behind:
 * window flags, lamp flags in the view, alerts, opened browser pages and counts of the openers
 * called. The fixture decides through the stored verified flag whether the actions may do
 * anything, then starts the harness and builds the actions on top of it. Tests set harness flags
 * by hand before calling an action, so that a change can be told from a starting value. The
 * instant messenger tests read the recorded alerts, and one of them feeds a StationPresence over
 * the bus first.
 */
#include "ControllerHarness.h"
#include "LogCapture.h"

#include "app/StationPresence.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "ui/MainWindowActions.h"

#include <QtTest>

using namespace Keys;

class TestMainWindowActions : public QObject {
    Q_OBJECT

    struct Fixture {
        ControllerHarness harness;
        int preferences = 0, directAccess = 0, signIns = 0;
        // Declared after the harness and the counters, so it is destroyed before the objects and
        // counters it was given. It is a pointer because it can be built only after the flag is
        // stored and the harness started.
        std::unique_ptr<MainWindowActions> actions;
        explicit Fixture(bool verified)
        {
            // Stored before start(), so whatever reads the flag during or after the start already
            // finds it.
            harness.settings().setBool(SETTS_VERIFIED, verified);
            harness.start();
            actions = std::make_unique<MainWindowActions>(harness.test.platform(), harness.state,
                harness.view, harness.windows,
                MainWindowActions::Openers {
                    [this] { ++preferences; }, [this] { ++directAccess; }, [this] { ++signIns; } });
        }
    };

private slots:
    void statusPanelOpensAndToggles()
    {
        Fixture f(true);
        f.actions->openStatus();
        QVERIFY(f.harness.windows.statusVisible);
        f.actions->openStatus();
        QVERIFY(!f.harness.windows.statusVisible);
    }

    void unverifiedActionsDoNothingAndSayNothing()
    {
        Fixture f(false);
        // Created after the fixture, so lines logged while the harness started do not count
        // against the actions.
        LogCapture log;
        // Starts false so that the last check proves openNAT() itself put the lamp back to true,
        // even though it opened nothing.
        f.harness.view.directStatus = false;
        f.actions->openStatus();
        f.actions->openSettings();
        f.actions->openSignin();
        f.actions->openHelp();
        f.actions->openNAT(); // the click had turned the lamp on
        QVERIFY(!f.harness.windows.statusVisible);
        QCOMPARE(f.preferences + f.directAccess + f.signIns, 0);
        QVERIFY(f.harness.test.browser.opened.empty());
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(f.harness.view.directStatus, true);
    }

    void verifiedActionsOpenTheirWindows()
    {
        Fixture f(true);
        // Set by hand so that the check below shows openNAT() closing the status panel.
        f.harness.windows.statusVisible = true;
        f.actions->openNAT();
        QVERIFY(!f.harness.windows.statusVisible);
        f.actions->openSettings();
        f.actions->openSignin();
        // The second call must reach the opener again: signIns ends at 2, so repeated clicks are
        // not swallowed here.
        f.actions->openSignin();
        f.actions->openHelp();
        QCOMPARE(f.directAccess, 1);
        QCOMPARE(f.preferences, 1);
        QCOMPARE(f.signIns, 2);
        QCOMPARE(
            f.harness.test.browser.opened.at(0).toString(), QStringLiteral("http://site.test/support.html"));
    }

    void instantMessengerStatusWhileOffline()
    {
        Fixture f(false);
        // Both flags start true, so the checks below prove the action turned the lamp off and
        // closed the panel.
        f.harness.view.status = true;
        f.harness.windows.statusVisible = true;
        f.actions->openXMPPStatus();
        QVERIFY(!f.harness.view.status);
        QVERIFY(!f.harness.windows.statusVisible);
        QCOMPARE(f.harness.test.alerts.shown.at(0).message, QStringLiteral("Instant Messenger Status"));
        QCOMPARE(f.harness.test.alerts.shown.at(0).informativeText,
            QStringLiteral("You are not connected to our Instant Message Service. Contact help@site.test for "
                           "more information."));
    }

    // After a conflict the check asks; only a yes signs in again.
    void xmppCheckOffersSignInAgainAfterAConflict_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("signs in again") << true;
        QTest::newRow("declined") << false;
    }
    void xmppCheckOffersSignInAgainAfterAConflict()
    {
        QFETCH(bool, accepted);
        Fixture f(true);
        StationPresence presence(f.harness.test.bus);
        f.actions->setPresence(&presence);
        int asked = 0;
        // The address of the local counter is the observer's key, so the observer has to be
        // removed before the counter goes out of scope.
        f.harness.test.bus.addObserver(
            &asked, NOTIF_XMPP_SIGN_IN_AGAIN, [&](const Notification&) { ++asked; });
        // The presence must already exist when this is posted, as it learns of the conflict from
        // the bus. The action later asks it instead of reading state.online.
        f.harness.test.bus.post(
            NOTIF_XMPP_ERROR, QVariantMap { { "error", "conflict" }, { "reason", "conflict" } });
        // Set before the action because the question is answered inside the call; with true the
        // sign-in notification arrives once, with false not at all.
        f.harness.test.alerts.confirmAnswer = accepted;
        f.actions->openXMPPStatus();
        QCOMPARE(f.harness.test.alerts.shown.size(), size_t(1));
        QVERIFY(f.harness.test.alerts.shown.at(0).question);
        QVERIFY(f.harness.test.alerts.shown.at(0).informativeText.contains(
            QStringLiteral("Another client signed in with this camera's address")));
        QCOMPARE(asked, accepted ? 1 : 0);
        f.harness.test.bus.removeObserver(&asked);
    }

    void instantMessengerStatusWhileOnline()
    {
        Fixture f(true);
        f.harness.state.online = true;
        f.actions->openXMPPStatus();
        QVERIFY(f.harness.view.status);
        QCOMPARE(f.harness.test.alerts.shown.at(0).informativeText,
            QStringLiteral("You are successfully connected to our Instant Message Service."));
    }
};

QTEST_MAIN(TestMainWindowActions)
#include "tst_MainWindowActions.moc"
