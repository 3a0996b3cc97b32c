// The start sequence of the main controller against fake services.
#include "ControllerHarness.h"
#include "LogCapture.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QtTest>

namespace {
// The calls expected once discovery is answered and a camera exists. Tests compare the whole list,
// so the order counts: each service is created and given its server details before it does any
// work. Archive.startArchive is left out because it depends on the archive setting.
const QStringList fullStart {
    "create Jabber",
    "Jabber.setServerDetails",
    "Jabber.startJabber",
    "create Heartbeat",
    "Heartbeat.setServerDetails",
    "Heartbeat.setCameraData",
    "Heartbeat.sendHeartbeat",
    "create LiveImage",
    "LiveImage.setServerDetails",
    "LiveImage.startReflector",
    "create Archive",
    "Archive.setServerDetails",
    "Archive.initArchive",
};

using Stage = StationStart::Stage;

// What the first-run wizard posts for the camera it adds.
QVariantMap addedCamera()
{
    return QVariantMap { { QString::fromLatin1(Keys::SETTS_DEV_NAME), QStringLiteral("My Cam") },
        { QString::fromLatin1(Keys::SETTS_DEV_MONIKER), QVariant() } };
}

// Removes both "create GetServers" and "GetServers.getServers" and keeps the order of the rest, so
// a test can compare with fullStart without clearing the journal and can still count the
// discoveries afterwards.
QStringList withoutDiscovery(const QStringList& calls)
{
    QStringList rest;
    for (const QString& call : calls) {
        if (!call.contains(QLatin1String("GetServers")))
            rest << call;
    }
    return rest;
}
} // namespace

// The tests follow the start stages. Starting leads to WaitingForLaunch or WaitingForSignIn,
// depending on which of the two notifications comes first. With both in, the controller is
// Discovering, and the answer takes it to Running, or to WaitingForCamera if there is none. A
// cancelled sign-in ends in SignInFailed.
class TestMainControllerStart : public QObject {
    Q_OBJECT
private slots:
    void awakeFromNibPreparesWindowAndLogs()
    {
        // Created before the harness, so that the very first line of the start is caught and
        // lines.first() means what it says.
        LogCapture log;
        ControllerHarness h;
        h.saveCameras({ "Front" });
        h.settings().setValue(Keys::SETTS_CAM_NAME, QStringLiteral("Garden"));
        h.start();
        const QStringList lines = log.lines();
        QCOMPARE(lines.first(), QStringLiteral("MainController: awakeFromNib: Starting"));
        QCOMPARE(lines.last(), QStringLiteral("MainController: awakeFromNib: Complete"));
        QCOMPARE(log.flagOf(lines.last()), Log::Flag::Warning);
        QVERIFY(log.contains("MainController: awakeFromNib: Devices = (Front)"));
        QVERIFY(log.contains("Array lengths = 1, 1, 0, 1"));
        QVERIFY(h.view.centred);
        QVERIFY(h.view.background);
        QCOMPARE(h.view.broadcastName, QStringLiteral("Garden"));
        QVERIFY(!h.view.status);
        QVERIFY(!h.view.directStatus);
        QCOMPARE(h.view.statusButtonTitle, QColor(Qt::white));
        QCOMPARE(h.view.cameraNames, QStringList { "Front" });
        QCOMPARE(h.view.selected, 0);
        QVERIFY(h.controller->cameras().hasCameras());
        // Preparing the window does not move the start along; that takes the sign-in and launch
        // notifications.
        QCOMPARE(h.controller->startStage(), Stage::Starting);
    }

    void verifiedAtLaunchWithSavedCameras_data()
    {
        QTest::addColumn<bool>("archiving");
        QTest::newRow("archive off") << false;
        QTest::newRow("archive on") << true;
    }
    void verifiedAtLaunchWithSavedCameras()
    {
        QFETCH(bool, archiving);
        ControllerHarness h;
        h.saveCameras({ "Front", "Back" });
        h.settings().setBool(Keys::SETTS_ARCHIVE, archiving);
        h.start();
        h.post(Keys::NOTIF_VERIFIED);
        // Being signed in is not enough: nothing is created until the launch is reported as well.
        QCOMPARE(h.services.journal.calls, QStringList {});
        QCOMPARE(h.controller->startStage(), Stage::WaitingForLaunch);
        h.post(Keys::NOTIF_LAUNCHED);
        QCOMPARE(h.services.journal.calls, (QStringList { "create GetServers", "GetServers.getServers" }));
        QCOMPARE(h.controller->startStage(), Stage::Discovering);

        // Cleared so that the comparison below covers only what the answer sets off.
        h.services.journal.clear();
        h.answerDiscovery();
        QStringList expected = fullStart;
        // Uploading begins after the whole sequence, once the archive client has its details and
        // has been initialised.
        if (archiving)
            expected << "Archive.startArchive";
        QCOMPARE(h.services.journal.calls, expected);
        QVERIFY(h.state.online);
        QVERIFY(h.view.status);
        QCOMPARE(h.controller->startStage(), Stage::Running);
        QCOMPARE(h.services.lastJabber->details.xmppDomain, QStringLiteral("xmpp.test"));
        // Compares addresses: the heartbeat must refer to the controller's own camera data, not to
        // a copy that would miss later changes.
        QCOMPARE(h.services.lastHeartbeat->cameraData, &h.controller->cameras().cameraData());
        QCOMPARE(h.services.lastLiveImage->details.imgPort, QStringLiteral("8081"));
        QCOMPARE(h.services.lastArchive->details.archiveDomain, QStringLiteral("arc.test"));
        // The archive server is also written to the settings, besides being handed to the client.
        QCOMPARE(h.settings().text(Keys::SETTS_ARCHIVE_SERVER), QStringLiteral("arc.test"));
        QCOMPARE(h.settings().text(Keys::SETTS_ARCHIVE_PORT), QStringLiteral("8082"));
        // The discovery object is released once it has delivered its answer.
        QVERIFY(!h.controller->getServers());
    }

    void theLiveMarkFollowsTheLiveImageClient()
    {
        ControllerHarness h;
        h.saveCameras({ "Front" });
        // Set to true on purpose: the start has to switch it off, which a view that was never live
        // could not show.
        h.view.live = true;
        h.start();
        QVERIFY(!h.view.live);
        h.post(Keys::NOTIF_VERIFIED);
        h.post(Keys::NOTIF_LAUNCHED);
        h.answerDiscovery();
        QVERIFY(h.services.lastLiveImage->liveHandler);
        // The handler is how the client reports to the controller, so calling it plays the client
        // going live and then stopping.
        h.services.lastLiveImage->liveHandler(true);
        QVERIFY(h.view.live);
        h.services.lastLiveImage->liveHandler(false);
        QVERIFY(!h.view.live);
    }

    void verifiedAtLaunchWithoutCameraStartsOnFirstCamera()
    {
        ControllerHarness h;
        h.start();
        h.post(Keys::NOTIF_VERIFIED);
        h.post(Keys::NOTIF_LAUNCHED);
        h.answerDiscovery();
        QCOMPARE(withoutDiscovery(h.services.journal.calls), QStringList {});
        QVERIFY(!h.state.online);
        // The answer has arrived but nothing is created without a camera. The controller keeps the
        // details and waits.
        QCOMPARE(h.controller->startStage(), Stage::WaitingForCamera);

        h.post(Keys::NOTIF_CAM_ADD, addedCamera());
        QCOMPARE(withoutDiscovery(h.services.journal.calls), fullStart);
        QCOMPARE(h.controller->startStage(), Stage::Running);
        // The first answer is still used when the camera arrives; no second discovery is made.
        QCOMPARE(h.services.journal.count("GetServers.getServers"), 1);
    }

    // The reverse of the test above: here the camera comes before the answer. Starting at once
    // would leave the services without server details, so the stage stays at Discovering.
    void firstCameraWhileDiscoveryPendingWaitsForTheAnswer()
    {
        ControllerHarness h;
        h.start();
        h.post(Keys::NOTIF_VERIFIED);
        h.post(Keys::NOTIF_LAUNCHED);
        LogCapture log;
        h.post(Keys::NOTIF_CAM_ADD, addedCamera());
        QCOMPARE(withoutDiscovery(h.services.journal.calls), QStringList {});
        QCOMPARE(h.controller->startStage(), Stage::Discovering);
        QVERIFY(log.contains("MainController: startWebcamServices: waiting for the server details"));

        h.answerDiscovery();
        QCOMPARE(withoutDiscovery(h.services.journal.calls), fullStart);
        // Shows that the delayed start used the details of the answer.
        QCOMPARE(h.services.lastJabber->details.xmppDomain, QStringLiteral("xmpp.test"));
    }

    void notVerifiedAtLaunchThenSignedIn()
    {
        ControllerHarness h;
        h.saveCameras({ "Front" });
        h.start();
        h.post(Keys::NOTIF_LAUNCHED);
        // Launched without a sign-in, the controller waits and makes no request.
        QCOMPARE(h.controller->startStage(), Stage::WaitingForSignIn);
        QVERIFY(!h.state.online);
        QCOMPARE(h.services.journal.calls, QStringList {});

        h.post(Keys::NOTIF_VERIFIED);
        QCOMPARE(h.services.journal.count("GetServers.getServers"), 1);
        QCOMPARE(h.controller->startStage(), Stage::Discovering);
        // A sign-in repeated while discovery is under way must not send a second request, hence
        // the same count of 1.
        h.post(Keys::NOTIF_VERIFIED);
        QCOMPARE(h.services.journal.count("GetServers.getServers"), 1);

        h.answerDiscovery();
        QCOMPARE(h.controller->startStage(), Stage::Running);
    }

    void firstSignInOpensTheFirstRunWizardOnce()
    {
        ControllerHarness h;
        h.start();
        QVERIFY(h.settings().boolValue(Keys::SETTS_FIRST_RUN));
        h.post(Keys::NOTIF_VERIFIED);
        // The first sign-in clears the first-run setting when it opens the wizard, so the second
        // one finds nothing left to open.
        h.post(Keys::NOTIF_VERIFIED);
        QCOMPARE(h.windowFactory.firstRunWizards, 1);
        QVERIFY(!h.settings().boolValue(Keys::SETTS_FIRST_RUN));
    }

    void signInWindowClosedEndsTheRun()
    {
        LogCapture log;
        ControllerHarness h;
        h.saveCameras({ "Front" });
        h.start();
        h.post(Keys::NOTIF_LAUNCHED);
        h.post(Keys::NOTIF_NOT_VERIFIED);
        // The size is cast because QCOMPARE wants the same type on both sides. It returns from the
        // test on a mismatch, so front() below is never called on an empty list.
        QCOMPARE(int(h.test.alerts.shown.size()), 1);
        const auto& alert = h.test.alerts.shown.front();
        QCOMPARE(alert.style, Alerts::Style::Warning);
        QCOMPARE(alert.message, QStringLiteral("Login Error"));
        QCOMPARE(alert.informativeText,
            QStringLiteral("You cancelled or failed to login. You need to login to run the app. "
                           "The app will now close."));
        QCOMPARE(h.windows.preferencesClosed, 1);
        QCOMPARE(h.view.closeCount, 1);
        // The controller closes its own window, and that still passes through the save of the
        // camera data.
        QVERIFY(log.contains("MainController: windowWillClose: saving camera data."));
        QCOMPARE(h.controller->startStage(), Stage::SignInFailed);
    }

    void resumeAfterSuspension_data()
    {
        // The heartbeat schedules its own next beat. If one is still pending, resuming must only
        // lift the stop, because sending as well would start a second chain; if the chain has
        // ended, it has to be sent anew.
        QTest::addColumn<bool>("chainPending");
        QTest::addColumn<bool>("archiving");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("chain ended") << false << false
                                     << QStringList { "Heartbeat.setStopHB(0)", "Heartbeat.sendHeartbeat",
                                            "Jabber.goOnline" };
        QTest::newRow("chain pending")
            << true << false << QStringList { "Heartbeat.setStopHB(0)", "Jabber.goOnline" };
        QTest::newRow("archiving") << true << true
                                   << QStringList { "Heartbeat.setStopHB(0)", "Jabber.goOnline",
                                          "Archive.startArchive" };
    }
    void resumeAfterSuspension()
    {
        QFETCH(bool, chainPending);
        QFETCH(bool, archiving);
        QFETCH(QStringList, expected);
        ControllerHarness h;
        h.saveCameras({ "Front" });
        h.start();
        h.post(Keys::NOTIF_VERIFIED);
        h.post(Keys::NOTIF_LAUNCHED);
        h.answerDiscovery();
        // Deleting the only camera suspends the station: it goes offline and the heartbeat is told
        // to stop, but the service objects remain.
        h.post(Keys::NOTIF_CAM_DELETE, QVariantMap { { QString::fromLatin1(Keys::SETTS_DEV_INDEX), 0 } });
        QVERIFY(!h.state.online);
        QVERIFY(!h.view.status);
        QVERIFY(h.services.lastHeartbeat->stopHB());
        h.services.lastHeartbeat->pending = chainPending;
        // No archive notification is posted, so a startArchive in the journal can only come from
        // resuming.
        h.settings().setBool(Keys::SETTS_ARCHIVE, archiving);
        h.services.journal.clear();

        h.post(Keys::NOTIF_CAM_ADD, addedCamera());
        // There is no "create" entry among the expected calls: the services of the first start are
        // used again.
        QCOMPARE(h.services.journal.calls, expected);
        QVERIFY(h.state.online);
        QVERIFY(h.view.status);
    }

    void serversNotificationWithoutDetailsIsRefused()
    {
        LogCapture log;
        ControllerHarness h;
        h.saveCameras({ "Front" });
        h.start();
        h.post(Keys::NOTIF_VERIFIED);
        h.post(Keys::NOTIF_LAUNCHED);
        h.post(Keys::NOTIF_GOT_SERVERS, QStringLiteral("garbage"));
        // A payload of the wrong type leaves the stage as it was, instead of starting the services
        // with empty details.
        QCOMPARE(h.controller->startStage(), Stage::Discovering);
        QVERIFY(log.contains("MainController: receivedServers: the notification carries no server details"));
    }
};

QTEST_GUILESS_MAIN(TestMainControllerStart)
#include "tst_MainControllerStart.moc"
