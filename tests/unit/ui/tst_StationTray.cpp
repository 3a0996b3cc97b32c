/*
 * Checks how the station's state reaches the tray and what closing the window does. Notifications
 * on the bus and setCameraAvailable() change a StationPresence, and the StationTray built on it
 * turns that into a tooltip, a picture and menu entries. CloseToTray is tested apart from these,
 * with a plain window, the stored preference and a callback that says whether there is a tray.
 * Each test builds its own objects, but the application's quit-on-last-window-closed flag is
 * shared by them all and has to be true again when a test ends.
 */
#include "TestPlatform.h"

#include "app/StationPresence.h"
#include "platform/Keys.h"
#include "ui/CloseToTray.h"
#include "ui/StationTray.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtTest>

using namespace Keys;

namespace {
// Counts the close events that get past the filters installed after it.
struct CloseCounter : QObject {
    // Stays at 0 when a filter installed later swallows the event, because Qt asks the newest
    // filter first and stops at the one that returns true.
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        // Lets the event go on to the window, so counting doesn't change what closing does.
        return false;
    }
};
} // namespace

class TestStationTray : public QObject {
    Q_OBJECT

private slots:
    // The rows fix an order of precedence: offline beats paused, paused beats a missing camera,
    // and a missing camera beats broadcasting. The "offline" row, for example, has broadcasting
    // and camera both true and still reads as offline.
    void tooltipFollowsTheState_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("broadcasting");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("broadcasting") << true << true << true << false << "Zelvanor: online and broadcasting";
        QTest::newRow("online") << true << false << true << false << "Zelvanor: online";
        QTest::newRow("offline") << false << true << true << false << "Zelvanor: offline";
        QTest::newRow("offline, no camera") << false << false << false << false << "Zelvanor: offline";
        QTest::newRow("camera unavailable")
            << true << true << false << false << "Zelvanor: camera unavailable";
        // Paused, the camera is closed on purpose.
        QTest::newRow("paused") << true << true << false << true << "Zelvanor: paused, no picture leaves";
        QTest::newRow("paused, offline") << false << false << false << true << "Zelvanor: offline";
    }
    void tooltipFollowsTheState()
    {
        QFETCH(bool, online);
        QFETCH(bool, broadcasting);
        QFETCH(bool, camera);
        QFETCH(bool, paused);
        QFETCH(QString, toolTip);
        TestPlatform test;
        // Broadcasting is asked through a callback and not posted, so the presence can read it
        // whenever it needs it.
        StationPresence presence(test.bus, [&] { return broadcasting; });
        StationTray tray(presence, {}, false);
        // Holds for every row, as nothing has been posted yet.
        QCOMPARE(tray.toolTip(), QStringLiteral("Zelvanor: offline"));
        test.bus.post(NOTIF_XMPP_STAT, online);
        // No row expects a trace of this message in the tooltip.
        test.bus.post(NOTIF_XMPP_MSG, QStringLiteral("a command"));
        presence.setCameraAvailable(camera);
        test.bus.post(PAUSE_DID_CHANGE, QVariantMap { { "paused", paused } });
        // Runs the event loop until the text matches, so an update that comes later than the posts
        // is waited for.
        QTRY_COMPARE(tray.toolTip(), toolTip);
    }

    // A station started paused shows it at once; resuming shows the state under it.
    void pausedFromTheStartUntilResumed()
    {
        TestPlatform test;
        StationPresence presence(test.bus, {}, true);
        StationTray tray(presence, {}, false);
        // Online first, because an offline station shows as offline even while paused.
        test.bus.post(NOTIF_XMPP_STAT, true);
        QCOMPARE(tray.state(), StationTray::State::Paused);
        const QImage paused = tray.picture().pixmap(64, 64).toImage();
        test.bus.post(PAUSE_DID_CHANGE, QVariantMap { { "paused", false } });
        QCOMPARE(tray.state(), StationTray::State::Online);
        QVERIFY(tray.picture().pixmap(64, 64).toImage() != paused);
    }

    // All three pictures are drawn at the same size, so a difference can come only from what is
    // drawn.
    void pictureDiffersByState()
    {
        TestPlatform test;
        StationPresence presence(test.bus);
        StationTray tray(presence, {}, false);
        const QImage offline = tray.picture().pixmap(64, 64).toImage();
        test.bus.post(NOTIF_XMPP_STAT, true);
        const QImage online = tray.picture().pixmap(64, 64).toImage();
        presence.setCameraAvailable(false);
        const QImage noCamera = tray.picture().pixmap(64, 64).toImage();
        QVERIFY(!offline.isNull());
        QVERIFY(offline != online);
        QVERIFY(online != noCamera);
    }

    void menuOffersShowPreferencesQuit()
    {
        TestPlatform test;
        StationPresence presence(test.bus);
        QStringList ran;
        // The callbacks stand in the order show, preferences, quit, sign in. The last is left
        // empty, as its entry must not be visible here.
        StationTray tray(presence,
            { [&] { ran << "show"; }, [&] { ran << "preferences"; }, [&] { ran << "quit"; }, {} }, false);
        QStringList texts;
        for (QAction* action : tray.menu()->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            texts << action->text();
            // Triggered in menu order, so the list of what ran also proves that each entry is tied
            // to its own callback.
            action->trigger();
        }
        QCOMPARE(texts, (QStringList { "Show the station window", "Preferences…", "Quit" }));
        QCOMPARE(ran, (QStringList { "show", "preferences", "quit" }));
        QVERIFY(!tray.icon());
    }

    // Offered from a conflict until the station is online again; any other failure withdraws it.
    void signInAgainIsOfferedAfterAConflictOnly()
    {
        TestPlatform test;
        StationPresence presence(test.bus);
        int signIns = 0;
        StationTray tray(presence, { {}, {}, {}, [&] { ++signIns; } }, false);
        // Searches the menu anew on each call, since the entry comes and goes with the state. Null
        // means that it is absent or hidden.
        auto offered = [&]() -> QAction* {
            for (QAction* action : tray.menu()->actions())
                if (action->isVisible() && action->text() == QStringLiteral("Sign in again"))
                    return action;
            return nullptr;
        };
        auto failure = [&](const char* reason) {
            test.bus.post(NOTIF_XMPP_ERROR, QVariantMap { { "error", "x" }, { "reason", reason } });
        };
        test.bus.post(NOTIF_XMPP_STAT, true);
        QVERIFY(!offered());
        test.bus.post(NOTIF_XMPP_STAT, false);
        failure("network");
        QVERIFY(!offered());
        failure("conflict");
        QVERIFY(offered());
        offered()->trigger();
        QCOMPARE(signIns, 1);
        // The offer isn't kept once made: a later failure for another reason takes it back. A
        // second conflict then brings it up again, so that going online can be seen to withdraw it
        // as well.
        failure("network");
        QVERIFY(!offered());
        failure("conflict");
        test.bus.post(NOTIF_XMPP_STAT, true);
        QVERIFY(!offered());
    }

    // Offscreen there is no tray: no icon, and closing the window closes it.
    void withoutATrayNoIcon()
    {
        TestPlatform test;
        StationPresence presence(test.bus);
        // Makes sure of the condition first: where a tray exists, the check below would test
        // something else.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        // The last argument is left at its default here, where the tests above pass false.
        StationTray tray(presence, {});
        QVERIFY(!tray.icon());
    }

    // Hidden only with the preference on and a tray there; quitting closes.
    void closingTheWindow_data()
    {
        QTest::addColumn<bool>("keepInTray");
        QTest::addColumn<bool>("trayThere");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("default") << false << true << false;
        QTest::newRow("no tray") << true << false << false;
        QTest::newRow("kept in the tray") << true << true << true;
    }
    void closingTheWindow()
    {
        QFETCH(bool, keepInTray);
        QFETCH(bool, trayThere);
        QFETCH(bool, hidden);
        TestPlatform test;
        test.settings->setBool(SETTS_KEEP_IN_TRAY, keepInTray);
        QWidget window;
        CloseCounter counter;
        // Installed before CloseToTray is built, so that CloseToTray sees the close event first
        // and can keep it from the counter.
        window.installEventFilter(&counter);
        CloseToTray closeToTray(window, *test.settings, test.bus, [&] { return trayThere; });
        window.show();
        window.close();
        // True whether the window was hidden or closed; only the counter tells the two apart, with
        // 0 for hidden and 1 for closed.
        QVERIFY(!window.isVisible());
        QCOMPARE(counter.closes, hidden ? 0 : 1);
        // Off while the window is hidden, or the application could quit with the station still
        // meant to run in the tray.
        QCOMPARE(QApplication::quitOnLastWindowClosed(), !hidden);
        // Showing the window turns the flag on again, which also leaves it right for the next row.
        closeToTray.showWindow();
        QVERIFY(window.isVisible());
        QVERIFY(QApplication::quitOnLastWindowClosed());
    }

    void quittingClosesAWindowHiddenInTheTray()
    {
        TestPlatform test;
        test.settings->setBool(SETTS_KEEP_IN_TRAY, true);
        QWidget window;
        CloseCounter counter;
        window.installEventFilter(&counter);
        CloseToTray closeToTray(window, *test.settings, test.bus, [] { return true; });
        window.show();
        window.close();
        QCOMPARE(counter.closes, 0);
        // Quitting gives the hidden window the close event held back before, so the count goes
        // from 0 to 1 and whatever the window does on closing still happens.
        test.bus.post(APPLICATION_WILL_QUIT);
        QCOMPARE(counter.closes, 1);
        // The flag belongs to the application and outlives this test, and showWindow(), which
        // would restore it, isn't called here.
        QApplication::setQuitOnLastWindowClosed(true);
    }
};

QTEST_MAIN(TestStationTray)
#include "tst_StationTray.moc"
