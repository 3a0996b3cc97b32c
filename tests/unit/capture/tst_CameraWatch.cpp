// The camera watch's policy: when a chosen camera is reopened (at once on a
// device event for the same camera, else on retries from 2 s doubling up to
// 60 s), and that each change of state is logged and posted exactly once.
#include "capture/CameraWatch.h"
#include "platform/Keys.h"

#include "FakeCapture.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include <QtTest>

using namespace std::chrono_literals;
using State = CameraStatus::State;

namespace {
const DeviceMoniker desk = FakeCaptureDevices::video(QStringLiteral("Desk Cam"));
const DeviceMoniker garden = FakeCaptureDevices::video(QStringLiteral("Garden Cam"));

struct Harness {
    TestPlatform test;
    FakeCaptureDevices devices { &test.bus };
    std::unique_ptr<CameraWatch> watch;
    int releases = 0;
    QList<std::chrono::milliseconds> reopenedAt;
    // Whether a reopen fails at once (the camera is still busy).
    bool reopenFails = true;
    QList<CameraStatus> posted;
    // What the camera has delivered, as the capture control counts it.
    CameraWatch::Delivery delivery;
    // How the open camera was opened, as the capture control tells it.
    QString route;

    // `watchFrames`: the watch is told what is delivered, as the capture
    // control tells it.
    explicit Harness(bool watchFrames = false)
    {
        CameraWatch::Actions actions;
        if (watchFrames)
            actions.delivered = [this] { return delivery; };
        actions.release = [this] { ++releases; };
        actions.route = [this] { return route; };
        actions.reopen = [this](const DeviceMoniker&) {
            reopenedAt << test.scheduler.now();
            if (reopenFails)
                watch->failed(QStringLiteral("still busy"));
        };
        watch = std::make_unique<CameraWatch>(test.bus, test.scheduler, devices, std::move(actions));
        test.bus.addObserver(this, Keys::CAMERA_STATE_DID_CHANGE,
            [this](const Notification& n) { posted << n.object.value<CameraStatus>(); });
    }
    ~Harness() { test.bus.removeObserver(this); }
    // Opened and delivering, then failed at virtual time 0.
    void liveThenFailed()
    {
        watch->opening(desk);
        watch->frameArrived();
        watch->failed(QStringLiteral("Could not read from resource."));
    }
    QList<State> states() const
    {
        QList<State> result;
        for (const CameraStatus& status : posted)
            result << status.state;
        return result;
    }
};
} // namespace

class TestCameraWatch : public QObject {
    Q_OBJECT
private slots:
    void failedRetriesBackOffFromTwoUpToSixtySeconds()
    {
        LogCapture log;
        Harness h;
        h.liveThenFailed();
        QCOMPARE(h.releases, 1);
        QCOMPARE(h.watch->status(),
            (CameraStatus {
                State::Unavailable, QStringLiteral("Desk Cam"), "Could not read from resource.", {} }));
        h.test.scheduler.advance(10min);
        const QList<std::chrono::milliseconds> expected { 2s, 6s, 14s, 30s, 62s, 122s, 182s, 242s, 302s, 362s,
            422s, 482s, 542s };
        QCOMPARE(h.reopenedAt, expected);
        // Every failed retry released what it opened, and nothing more was told.
        QCOMPARE(h.releases, 1 + expected.size());
        QCOMPARE(h.states(), (QList<State> { State::Opening, State::Live, State::Unavailable }));
        QCOMPARE(log.lines().filter(QStringLiteral("CameraWatch: stateChanged: ")),
            (QStringList { "CameraWatch: stateChanged: Opening the camera “Desk Cam”.",
                "CameraWatch: stateChanged: The camera “Desk Cam” is live.",
                "CameraWatch: stateChanged: The camera “Desk Cam” is unavailable, waiting for it to come "
                "back - "
                "Could not read from resource." }));
        QCOMPARE(log.flagOf(log.lines().filter(QStringLiteral("stateChanged")).front()), Log::Flag::Warning);
    }

    void framesAgainEndTheOutageAndTheNextOneStartsAtTwoSeconds()
    {
        Harness h;
        h.liveThenFailed();
        // Covers the four failing retries at 2, 6, 14 and 30 s. The next is due at 62 s, which the
        // 32 s below reach exactly, and that one opens.
        h.test.scheduler.advance(30s);
        h.reopenFails = false;
        h.test.scheduler.advance(32s);
        QCOMPARE(h.reopenedAt.size(), 5);
        h.watch->frameArrived();
        QCOMPARE(h.watch->status().state, State::Live);
        // The frame must cancel the retry still waiting behind the successful reopen; otherwise a
        // working camera would be reopened.
        QCOMPARE(h.test.scheduler.pendingCount(), 0);

        h.reopenedAt.clear();
        h.watch->failed(QStringLiteral("gone again"));
        // The clock stands at 62 s, so this is a delay from now. It shows that the doubling
        // started over instead of continuing with 60 s.
        QCOMPARE(h.test.scheduler.nextDue(), 2s);
        QCOMPARE(h.states().mid(2), (QList<State> { State::Unavailable, State::Live, State::Unavailable }));
    }

    void aRetryThatOpensButNeverDeliversIsTriedAgain()
    {
        Harness h;
        // The reopen now neither fails nor leads to a frame. The watch hears nothing after the
        // attempt at 2 s and must still try again 4 s later.
        h.reopenFails = false;
        h.liveThenFailed();
        h.test.scheduler.advance(6s);
        QCOMPARE(h.reopenedAt, (QList<std::chrono::milliseconds> { 2s, 6s }));
    }

    void aDeviceEventForTheChosenCameraReopensAtOnce_data()
    {
        QTest::addColumn<bool>("failedFirst");
        QTest::addColumn<QString>("plugged");
        QTest::addColumn<int>("reopens");
        QTest::newRow("the same camera, unavailable") << true << "Desk Cam" << 1;
        QTest::newRow("another camera, unavailable") << true << "Garden Cam" << 0;
        // A camera that is delivering frames must not be interrupted by an event announcing it.
        QTest::newRow("the same camera, live") << false << "Desk Cam" << 0;
    }
    void aDeviceEventForTheChosenCameraReopensAtOnce()
    {
        QFETCH(bool, failedFirst);
        QFETCH(QString, plugged);
        QFETCH(int, reopens);
        Harness h;
        h.reopenFails = false;
        h.watch->opening(desk);
        h.watch->frameArrived();
        if (failedFirst)
            h.watch->failed(QStringLiteral("gone"));
        // The scheduler is not advanced in this test, so a reopen counted below can only come from
        // the event, not from a timed retry.
        h.devices.plug(FakeCaptureDevices::video(plugged));
        QCOMPARE(h.reopenedAt.size(), reopens);
        // A device event from another capture layer is not this camera's.
        FakeCaptureDevices elsewhere(&h.test.bus);
        elsewhere.plug(desk);
        QCOMPARE(h.reopenedAt.size(), reopens);
    }

    void theChosenCameraDisconnectedIsUnavailable()
    {
        Harness h;
        h.watch->opening(desk);
        h.watch->frameArrived();
        // Another camera coming and going leaves the chosen one live, with no release and no post.
        h.devices.plug(garden);
        h.devices.unplug(garden);
        QCOMPARE(h.watch->status().state, State::Live);
        h.devices.plug(desk);
        h.devices.unplug(desk);
        QCOMPARE(h.releases, 1);
        QCOMPARE(h.watch->status().reason, QStringLiteral("the camera was disconnected"));
        // Opening, Live and Unavailable: the plug events and the other camera's removal added
        // nothing.
        QCOMPARE(h.posted.size(), 3);
    }

    void closingEndsTheRetries()
    {
        Harness h;
        h.liveThenFailed();
        h.watch->closed();
        // The retry due at 2 s would have run well within this span had closing left it scheduled.
        h.test.scheduler.advance(10min);
        QVERIFY(h.reopenedAt.isEmpty());
        QCOMPARE(h.watch->status(), CameraStatus {});
        // Closing also drops the interest in the camera, so its return must not reopen it either.
        h.devices.plug(desk);
        QVERIFY(h.reopenedAt.isEmpty());
        // Closing again tells nothing new.
        h.watch->closed();
        QCOMPARE(h.states().last(), State::Closed);
        QCOMPARE(h.states().count(State::Closed), 1);
    }

    void aCameraWhoseFramesStopIsUnavailable_data()
    {
        // Milliseconds.
        QTest::addColumn<int>("frameInterval");
        QTest::addColumn<int>("stallAfter");
        QTest::newRow("30 fps") << 33 << 5000;
        QTest::newRow("rate not known") << 0 << 5000;
        QTest::newRow("a 0.2 fps mode") << 5000 << 15000;
    }
    void aCameraWhoseFramesStopIsUnavailable()
    {
        QFETCH(int, frameInterval);
        QFETCH(int, stallAfter);
        const std::chrono::milliseconds interval(frameInterval);
        const std::chrono::milliseconds stall(stallAfter);
        LogCapture log;
        Harness h(true);
        h.reopenFails = false;
        h.delivery.interval = interval;
        h.watch->opening(desk);
        h.delivery.frames = 1;
        h.watch->frameArrived();
        // A minute of frames at the camera's pace keeps it live.
        const auto step = std::max<std::chrono::milliseconds>(interval, 100ms);
        for (auto elapsed = 0ms; elapsed < 60s; elapsed += step) {
            h.test.scheduler.advance(step);
            ++h.delivery.frames;
        }
        QCOMPARE(h.watch->status().state, State::Live);
        QCOMPARE(h.releases, 0);
        // Then nothing, without an error: a wedged driver. It is noticed at the
        // watchdog's next look past the stall.
        h.test.scheduler.advance(stall - 1s);
        QCOMPARE(h.watch->status().state, State::Live);
        h.test.scheduler.advance(CameraWatch::watchdogInterval + 1s);
        QCOMPARE(h.watch->status().state, State::Unavailable);
        QVERIFY(h.watch->status().reason.startsWith(QStringLiteral("no frames for ")));
        QCOMPARE(h.releases, 1);
        QCOMPARE(log.lines().filter(QStringLiteral("is unavailable")).size(), 1);
        // Reopened on the usual back-off, live again with its next frame.
        h.test.scheduler.advance(CameraWatch::firstRetryDelay);
        QCOMPARE(h.reopenedAt.size(), 1);
        ++h.delivery.frames;
        h.watch->frameArrived();
        QCOMPARE(h.watch->status().state, State::Live);
    }
    // After the machine woke, a live camera has 2 s to show a new frame, far
    // less than its stall; one that came back wedged is opened again at once.
    void aCameraWedgedByTheSleepIsReopenedAtOnce_data()
    {
        QTest::addColumn<bool>("delivers");
        QTest::newRow("delivers after waking") << true;
        QTest::newRow("wedged") << false;
    }
    void aCameraWedgedByTheSleepIsReopenedAtOnce()
    {
        QFETCH(bool, delivers);
        LogCapture log;
        Harness h(true);
        h.reopenFails = false;
        h.watch->opening(desk);
        h.delivery.frames = 1;
        h.watch->frameArrived();
        h.test.scheduler.advance(3s);
        h.delivery.frames = 90;
        h.test.bus.post(Keys::SYSTEM_DID_WAKE);
        h.test.scheduler.advance(CameraWatch::wakeFrameTimeout - 1ms);
        if (delivers)
            ++h.delivery.frames;
        QCOMPARE(h.reopenedAt.size(), 0);
        h.test.scheduler.advance(1ms);
        if (delivers) {
            QCOMPARE(h.watch->status().state, State::Live);
            QCOMPARE(h.releases, 0);
            return;
        }
        QCOMPARE(h.watch->status().state, State::Unavailable);
        QCOMPARE(h.watch->status().reason, QStringLiteral("no frame within 2 s of the machine waking"));
        QCOMPARE(h.releases, 1);
        QCOMPARE(h.reopenedAt, QList<std::chrono::milliseconds>({ h.test.scheduler.now() }));
        ++h.delivery.frames;
        h.watch->frameArrived();
        QCOMPARE(h.watch->status().state, State::Live);
    }
    void anOpenWithoutAFirstFrameIsAFailure()
    {
        Harness h(true);
        h.reopenFails = false;
        h.watch->opening(desk);
        h.test.scheduler.advance(CameraWatch::firstFrameTimeout - 1s);
        QCOMPARE(h.watch->status().state, State::Opening);
        h.test.scheduler.advance(1s);
        QCOMPARE(h.watch->status(),
            (CameraStatus {
                State::Unavailable, QStringLiteral("Desk Cam"), "no first frame within 10 s", {} }));
        QCOMPARE(h.releases, 1);
        h.test.scheduler.advance(CameraWatch::firstRetryDelay);
        QCOMPARE(h.reopenedAt, (QList<std::chrono::milliseconds> { 12s }));
        h.delivery.frames = 1;
        h.watch->frameArrived();
        QCOMPARE(h.watch->status().state, State::Live);
    }

    void aCameraThatNeverOpenedIsUnavailableToo()
    {
        Harness h;
        h.watch->opening(desk);
        // No frame has arrived yet, but the first failure is handled like the loss of a live
        // camera, with the same 2 s wait.
        h.watch->failed(QStringLiteral("The camera “Desk Cam” is not connected."));
        QCOMPARE(h.watch->status().state, State::Unavailable);
        QCOMPARE(h.test.scheduler.nextDue(), 2s);
    }

    // Only a live status names the way the camera is opened, as it was opened
    // that time: a PipeWire camera that comes back directly says so.
    void theLiveStatusSaysWhichWayTheCameraIsOpened()
    {
        Harness h;
        h.reopenFails = false;
        h.route = QStringLiteral("pipewire");
        h.watch->opening(desk);
        QCOMPARE(h.watch->status().route, QString());
        h.watch->frameArrived();
        QCOMPARE(h.watch->status().route, QStringLiteral("pipewire"));
        h.watch->failed(QStringLiteral("gone"));
        QCOMPARE(h.watch->status().route, QString());
        h.route = QStringLiteral("v4l2");
        h.test.scheduler.advance(2s);
        h.watch->frameArrived();
        QCOMPARE(h.watch->status(), (CameraStatus { State::Live, QStringLiteral("Desk Cam"), {}, "v4l2" }));
    }
};

QTEST_GUILESS_MAIN(TestCameraWatch)
#include "tst_CameraWatch.moc"
