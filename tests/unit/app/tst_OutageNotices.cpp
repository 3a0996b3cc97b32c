/*
 * Checks when outages of the connection and the camera are told on the desktop. Posts on the test
 * bus change StationPresence, OutageNotices follows it, and a fake records what would be shown.
 * Connection losses are told only after a full minute, measured on the virtual scheduler, while a
 * lost camera is told at once. A return is told only after a loss that was.
 */
#include "TestPlatform.h"

#include "app/OutageNotices.h"
#include "app/StationPresence.h"
#include "capture/CameraStatus.h"
#include "platform/DesktopNotifications.h"
#include "platform/Keys.h"

#include <QtTest>

using namespace Keys;
using namespace std::chrono_literals;

namespace {
struct RecordingNotifications : DesktopNotifications {
    QStringList shown;
    void notify(const QString& topic, const QString& summary, const QString&) override
    {
        // Keeps topic and summary in one string, such as "camera: The camera is back", and drops
        // the third text.
        shown << topic + QStringLiteral(": ") + summary;
    }
};

// The notices hold on to the members above them and are therefore declared last and destroyed
// first. The lambda reads windowShowsIt at each call, so a test can change it after construction.
struct Fixture {
    TestPlatform test;
    StationPresence presence { test.bus };
    RecordingNotifications notifications;
    bool windowShowsIt = false;
    OutageNotices notices { presence, notifications, test.scheduler,
        [this](OutageNotices::Alert) { return windowShowsIt; } };

    void online(bool value) { test.bus.post(NOTIF_XMPP_STAT, value); }
    void camera(CameraStatus::State state, const char* reason = "")
    {
        CameraStatus { state, QStringLiteral("Desk Cam"), QString::fromLatin1(reason), {} }.post(test.bus);
    }
};
} // namespace

class TestOutageNotices : public QObject {
    Q_OBJECT

private slots:
    void offlineForMoreThanAMinuteAndBack()
    {
        Fixture f;
        f.online(true);
        f.online(false);
        // Nothing at 59 seconds; the next second completes the minute.
        f.test.scheduler.advance(59s);
        QVERIFY(f.notifications.shown.isEmpty());
        f.test.scheduler.advance(1s);
        QCOMPARE(f.notifications.shown, QStringList { "station: Zelvanor is offline" });
        f.test.scheduler.advance(10min);
        // The notice is not repeated, however long the outage lasts.
        QCOMPARE(f.notifications.shown.size(), 1);
        f.online(true);
        QCOMPARE(f.notifications.shown.last(), QStringLiteral("station: Zelvanor is back online"));
    }

    void aShortOutageOrAFirstConnectionSaysNothing()
    {
        Fixture f;
        f.online(false); // never online yet: still connecting
        f.test.scheduler.advance(5min);
        f.online(true);
        f.online(false);
        f.test.scheduler.advance(30s);
        // Back after 30 seconds, which drops the pending notice. The five minutes that follow
        // would bring it out if it were still scheduled.
        f.online(true);
        f.test.scheduler.advance(5min);
        QVERIFY(f.notifications.shown.isEmpty());
    }

    void noneWhileAWindowShowsTheSameAlert()
    {
        Fixture f;
        f.windowShowsIt = true;
        f.online(true);
        f.online(false);
        f.test.scheduler.advance(2min);
        f.online(true);
        f.presence.setCameraAvailable(false);
        f.presence.setCameraAvailable(true);
        QVERIFY(f.notifications.shown.isEmpty());
    }

    void cameraLostAndBackAsTheCameraWatchPostsIt()
    {
        Fixture f;
        f.camera(CameraStatus::State::Opening);
        f.camera(CameraStatus::State::Live);
        QVERIFY(f.notifications.shown.isEmpty());
        f.camera(CameraStatus::State::Unavailable, "the camera was disconnected");
        QVERIFY(!f.presence.cameraAvailable());
        // Opened again, it is back only once its frames flow.
        f.camera(CameraStatus::State::Opening);
        f.camera(CameraStatus::State::Unavailable, "busy");
        f.camera(CameraStatus::State::Opening);
        // A second Unavailable without a Live in between belongs to the same loss and adds no
        // notice.
        QCOMPARE(f.notifications.shown, QStringList { "camera: The camera is unavailable" });
        f.camera(CameraStatus::State::Live);
        QVERIFY(f.presence.cameraAvailable());
        QCOMPARE(f.notifications.shown,
            (QStringList { "camera: The camera is unavailable", "camera: The camera is back" }));
    }
};

QTEST_GUILESS_MAIN(TestOutageNotices)
#include "tst_OutageNotices.moc"
