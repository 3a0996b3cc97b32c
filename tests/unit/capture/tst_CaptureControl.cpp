#include "FakeCapture.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "capture/CaptureControl.h"
#include "capture/CurrentFrame.h"
#include "capture/FrameSource.h"
#include "platform/Keys.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The stored cameras and the pop-up's names, as the camera list keeps them.
class ListedCameras {
public:
    explicit ListedCameras(SettingsStore& settings)
        : cameras(settings)
    {
    }
    CaptureControl::Links links()
    {
        return { cameras, nullptr, [this] {
                    names.clear();
                    ++namesAnnounced;
                } };
    }

    // Lists the cameras as the controller would after loading them.
    void list(const DeviceMonikerList& monikers)
    {
        // Fills names, mydevices and deviceStates in step, so that an index means the same camera
        // in each. These three are appended to while the monikers are replaced, so a second call
        // on the same host would leave them with different lengths.
        for (const auto& moniker : monikers) {
            names << moniker.displayName;
            cameras.mydevices << moniker.displayName;
            cameras.deviceStates << QStringLiteral("0");
        }
        cameras.deviceMonikers = monikers;
    }

    QStringList names;
    int namesAnnounced = 0;
    CameraData cameras;
};

// Each call allocates a new frame, so tests can tell frames apart by pointer. The stride is 320 *
// 4 = 1280, four bytes for each pixel of a row.
FramePtr makeFrame()
{
    auto frame = std::make_shared<Frame>();
    frame->width = 320;
    frame->height = 240;
    frame->stride = 320 * 4;
    return frame;
}
} // namespace

class TestCaptureControl : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<FakeCaptureDevices> devices;
    std::unique_ptr<ListedCameras> listed;
    std::unique_ptr<CurrentFrame> frame;
    std::unique_ptr<CaptureControl> control;
    QStringList posts;
    const DeviceMoniker front = FakeCaptureDevices::video(QStringLiteral("Front"));
    const DeviceMoniker back = FakeCaptureDevices::video(QStringLiteral("Back"));

    FakeCaptureSession& session() { return *devices->session; }
    int count(Alerts::Style style, bool sheet) const
    {
        return static_cast<int>(std::count_if(test->alerts.shown.begin(), test->alerts.shown.end(),
            [&](const FakeAlerts::Shown& s) { return s.style == style && s.sheet == sheet; }));
    }

private slots:
    void init()
    {
        test = std::make_unique<TestPlatform>();
        devices = std::make_unique<FakeCaptureDevices>();
        devices->plug(front);
        devices->plug(back);
        listed = std::make_unique<ListedCameras>(*test->settings);
        frame = std::make_unique<CurrentFrame>();
        control = std::make_unique<CaptureControl>(listed->links(), test->platform(), *devices, *frame);
        posts.clear();
        test->bus.addObserver(this, Keys::NOTIF_CAM_CLEAR, [this](const Notification& n) {
            posts << n.name + (session().isRunning() ? QStringLiteral(" running") : QString());
        });
    }
    void cleanup()
    {
        control.reset();
        QCOMPARE(devices->openCount, 0);
        test->bus.removeObserver(this);
    }

    void setUpMakesAnIdleSessionWithItsFrameOutput()
    {
        QVERIFY(session().hasFrameHandler());
        QVERIFY(!session().hasInput());
        QVERIFY(!control->isRunning());
        // Building the control must not touch a camera yet; the journal stays empty until one is
        // selected.
        QVERIFY(devices->journal.isEmpty());
    }

    void namesWithoutMonikersLoseTheCamera()
    {
        LogCapture log;
        listed->names = QStringList { QStringLiteral("Front") };
        listed->cameras.mydevices = QStringList { QStringLiteral("Front") };
        listed->cameras.deviceStates = QStringList { QStringLiteral("0") };
        listed->cameras.deviceMonikers = DeviceMonikerList();

        control->setSelectedDevice(0);

        QCOMPARE(test->alerts.shown.size(), std::size_t(1));
        const auto& alert = test->alerts.shown.front();
        QCOMPARE(alert.style, Alerts::Style::Critical);
        QCOMPARE(alert.message, QStringLiteral("Zelvanor"));
        QCOMPARE(alert.informativeText,
            QStringLiteral(
                "Your saved camera has been lost - plese add your camera(s) again from the Application "
                "Preferences. Sorry for the inconvenience. Please contact help@site.test if you "
                "require more assistance."));
        QVERIFY(listed->names.isEmpty());
        QCOMPARE(listed->namesAnnounced, 1);
        QVERIFY(listed->cameras.mydevices.isEmpty());
        QVERIFY(listed->cameras.deviceStates.isEmpty());
        QVERIFY(listed->cameras.deviceMonikers && listed->cameras.deviceMonikers->isEmpty());
        QCOMPARE(posts, QStringList { Keys::NOTIF_CAM_CLEAR });
        QVERIFY(log.contains(QStringLiteral("MainController: setSelectedDevice: show error message")));
        QVERIFY(log.lines()
                    .filter(QStringLiteral("MainController: setSelectedDevice: Error opening device - "))
                    .size()
            == 1);
        QCOMPARE(
            log.flagOf(log.lines().filter(QStringLiteral("Error opening device")).front()), Log::Flag::Error);
        QVERIFY(devices->journal.isEmpty());
        // The lost lists are not stored until the next save.
        QVERIFY(!test->settings->contains(Keys::SETTS_DEVICES)
            || test->settings->list(Keys::SETTS_DEVICES).isEmpty());
    }

    void noSelectionLosesTheCamera()
    {
        listed->list({ front });
        control->setSelectedDevice(-1);
        QCOMPARE(count(Alerts::Style::Critical, false), 1);
        QVERIFY(listed->names.isEmpty());
        QCOMPARE(posts.size(), 1);
    }

    void unsetMonikersOpenNothing()
    {
        LogCapture log;
        listed->names = QStringList { QStringLiteral("Front") };
        listed->cameras.mydevices = QStringList { QStringLiteral("Front") };
        listed->cameras.deviceMonikers.reset();
        control->setSelectedDevice(0);
        QVERIFY(test->alerts.shown.empty());
        QVERIFY(devices->journal.isEmpty());
        QCOMPARE(listed->names, QStringList { QStringLiteral("Front") });
        QVERIFY(log.contains(QStringLiteral("MainController: setSelectedDevice: Opening (null)")));
        QCOMPARE(posts.size(), 1);
    }

    void opensTheStoredCameraAtTheIndexGiven_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("opened");
        QTest::newRow("first") << 0 << "Front";
        QTest::newRow("second") << 1 << "Back";
    }
    void opensTheStoredCameraAtTheIndexGiven()
    {
        QFETCH(int, index);
        QFETCH(QString, opened);
        listed->list({ front, back });
        LogCapture log;
        control->setSelectedDevice(index);
        QCOMPARE(devices->journal, (QStringList { "open " + opened, "add " + opened, "start" }));
        QVERIFY(control->isRunning());
        QCOMPARE(control->selectedVideoDevice()->moniker().displayName, opened);
        // The clear notice comes after the camera is running, also on success.
        QCOMPARE(posts, QStringList { QStringLiteral("NOTIF_CAM_CLEAR running") });
        QVERIFY(log.contains("MainController: setSelectedDevice: Opening " + opened));
        QVERIFY(log.contains(
            QStringLiteral("MainController: setSelectedDevice: sending clear device notification")));
        QVERIFY(log.contains(QStringLiteral(
            "MainController: setSelectedVideoDevice: Device added starting the capture session.")));
    }

    void choosingTheOpenCameraAgainReopensIt()
    {
        listed->list({ front });
        control->setSelectedDevice(0);
        devices->journal.clear();
        control->setSelectedDevice(0);
        QCOMPARE(devices->journal,
            (QStringList { "stop", "remove Front", "close Front", "open Front", "add Front", "start" }));
        QCOMPARE(devices->openCount, 1);
    }

    void closingKeepsTheLastFrame()
    {
        LogCapture log;
        listed->list({ front });
        control->setSelectedDevice(0);
        const FramePtr last = makeFrame();
        session().deliver(makeFrame());
        session().deliver(last);
        control->setSelectedVideoDevice(std::nullopt);
        QVERIFY(!control->isRunning());
        QVERIFY(!session().hasInput());
        QVERIFY(!control->selectedVideoDevice());
        QCOMPARE(devices->openCount, 0);
        QCOMPARE(frame->take(), last);
        QVERIFY(log.contains(QStringLiteral(
            "MainController: setSelectedVideoDevice: Removed device from session and closed.")));
    }

    void aFailedOpenLeavesNoInputAndTheNextCameraWorks()
    {
        LogCapture log;
        listed->list({ front, back });
        devices->failOpen << QStringLiteral("Front");
        control->setSelectedDevice(0);
        QVERIFY(!session().hasInput());
        QVERIFY(!control->isRunning());
        QCOMPARE(count(Alerts::Style::Warning, true), 1);
        QCOMPARE(test->alerts.shown.front().message, QStringLiteral("Front is busy"));
        QVERIFY(log.contains(QStringLiteral(
            "MainController: setSelectedVideoDevice: Failed to open video device - error = Front is busy")));
        QCOMPARE(posts.size(), 1);

        control->setSelectedDevice(1);
        QVERIFY(control->isRunning());
        QCOMPARE(control->selectedVideoDevice()->moniker(), back);
        QCOMPARE(test->alerts.shown.size(), std::size_t(1));
    }

    void aDisconnectedCameraTakesTheOpenFailurePath()
    {
        listed->list({ front });
        devices->unplug(front);
        control->setSelectedDevice(0);
        QCOMPARE(count(Alerts::Style::Warning, true), 1);
        QCOMPARE(test->alerts.shown.front().message, QStringLiteral("The camera “Front” is not connected."));
        QCOMPARE(listed->names, QStringList { QStringLiteral("Front") });
    }

    void aRefusedInputIsReleasedAndClosed()
    {
        LogCapture log;
        listed->list({ front });
        devices->failAdd << QStringLiteral("Front");
        control->setSelectedDevice(0);
        QCOMPARE(devices->journal, (QStringList { "open Front", "add Front", "close Front" }));
        QVERIFY(!control->selectedVideoDevice());
        QVERIFY(!control->isRunning());
        QCOMPARE(count(Alerts::Style::Warning, true), 1);
        QVERIFY(log.contains(QStringLiteral("MainController: setSelectedVideoDevice: Failed to add device to "
                                            "session - error = cannot add Front")));
    }

    void theFrameHandlerOnlySwapsTheCurrentFrame()
    {
        listed->list({ front });
        control->setSelectedDevice(0);
        FramePtr first = makeFrame();
        session().deliver(first);
        QCOMPARE(frame->take(), first);
        const long before = first.use_count();
        session().deliver(makeFrame());
        QCOMPARE(first.use_count(), before - 1);
        QCOMPARE(posts.size(), 1);
    }

    void thePreviewSeesEveryFrame()
    {
        listed->list({ front });
        int previewed = 0;
        control->setPreviewHandler([&](FramePtr) { ++previewed; });
        control->setSelectedDevice(0);
        session().deliver(makeFrame());
        session().deliver(makeFrame());
        QCOMPARE(previewed, 2);
    }

    void aCameraFailingWhileRunningIsReleasedHoldsNoFrameAndShowsSo()
    {
        LogCapture log;
        listed->list({ front });
        QList<FramePtr> previewed;
        control->setPreviewHandler([&](FramePtr shown) { previewed << shown; });
        control->setSelectedDevice(0);
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Opening);
        session().deliver(makeFrame());
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Live);
        devices->journal.clear();

        session().fail(QStringLiteral("Could not read from resource."));
        QCOMPARE(devices->journal, (QStringList { "stop", "remove Front", "close Front" }));
        QVERIFY(!frame->take());
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Unavailable);
        QCOMPARE(control->cameraStatus().reason, QStringLiteral("Could not read from resource."));
        // The preview's last picture says the camera is unavailable.
        QCOMPARE(previewed.size(), 2);
        const QImage shown = FrameSource::wrap(previewed.last());
        QCOMPARE(shown.size(), QSize(320, 240));
        QCOMPARE(shown.pixel(5, 5), qRgb(0x20, 0x22, 0x26));
        QVERIFY(test->alerts.shown.empty());
        QCOMPARE(log.lines().filter(QStringLiteral("is unavailable")).size(), 1);
    }

    void aCameraThatGoesQuietIsReleasedAndReopenedOnANewHandle()
    {
        LogCapture log;
        listed->list({ front });
        control->setSelectedDevice(0);
        for (int second = 0; second < 20; ++second) {
            session().deliver(makeFrame());
            test->scheduler.advance(1s);
        }
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Live);
        devices->journal.clear();
        // Plugged in, no error, no frames.
        test->scheduler.advance(CameraWatch::shortestStall + CameraWatch::watchdogInterval);
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Unavailable);
        QVERIFY(control->cameraStatus().reason.startsWith(QStringLiteral("no frames for ")));
        QVERIFY(!frame->take());
        QCOMPARE(devices->journal, (QStringList { "stop", "remove Front", "close Front" }));
        QCOMPARE(log.lines().filter(QStringLiteral("is unavailable")).size(), 1);
        test->scheduler.advance(CameraWatch::firstRetryDelay);
        QCOMPARE(devices->journal.mid(3), (QStringList { "open Front", "add Front", "start" }));
        const FramePtr next = makeFrame();
        session().deliver(next);
        QCOMPARE(frame->take(), next);
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Live);
        QVERIFY(test->alerts.shown.empty());
    }

    void theRetryReopensWithoutAWordToTheUser()
    {
        LogCapture log;
        listed->list({ front });
        control->setSelectedDevice(0);
        session().deliver(makeFrame());
        devices->failOpen << QStringLiteral("Front");
        session().fail(QStringLiteral("Device is busy."));
        devices->journal.clear();
        log.clear();

        test->scheduler.advance(2s);
        QCOMPARE(devices->journal, QStringList { "open Front" });
        devices->failOpen.clear();
        test->scheduler.advance(4s);
        QCOMPARE(devices->journal, (QStringList { "open Front", "open Front", "add Front", "start" }));
        QVERIFY(control->isRunning());
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Unavailable);
        const FramePtr next = makeFrame();
        session().deliver(next);
        QCOMPARE(frame->take(), next);
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Live);
        QVERIFY(test->alerts.shown.empty());
        QCOMPARE(log.lines().filter(QStringLiteral("MainController: setSelectedVideoDevice")), QStringList());
        QCOMPARE(log.lines().filter(QStringLiteral("CameraWatch: stateChanged: ")),
            QStringList { QStringLiteral("CameraWatch: stateChanged: The camera “Front” is live.") });
    }

    void aFailedOpenAtTheUsersChoiceIsShownAndRetried()
    {
        listed->list({ front });
        devices->failOpen << QStringLiteral("Front");
        control->setSelectedDevice(0);
        QCOMPARE(count(Alerts::Style::Warning, true), 1);
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Unavailable);
        devices->failOpen.clear();
        test->scheduler.advance(2s);
        QVERIFY(control->isRunning());
        QCOMPARE(test->alerts.shown.size(), std::size_t(1));
    }

    void thePreviewBeingSeenAndPicturesAskedForSetThePacing()
    {
        QCOMPARE(session().framePacing(), FramePacing::unaskedGap);
        control->setPreviewSeen(true);
        QCOMPARE(session().framePacing(), 0ms);
        control->setPreviewSeen(false);
        control->pictureWanted(FrameSource::grabDelay);
        QCOMPARE(session().framePacing(), std::chrono::milliseconds(FrameSource::grabDelay));
        test->scheduler.advance(FramePacing::demandLinger);
        QCOMPARE(session().framePacing(), FramePacing::unaskedGap);
    }

    // The watchdog takes neither the paced camera's sparser frames for a
    // stall, nor a stalled camera's silence for pacing.
    void aPacedCameraStaysLiveAndAStalledOneIsStillCaught_data()
    {
        QTest::addColumn<bool>("seen");
        QTest::addColumn<bool>("asked");
        QTest::newRow("seen") << true << false;
        QTest::newRow("unseen, pictures asked for") << false << true;
        QTest::newRow("unseen, nobody asking") << false << false;
    }
    void aPacedCameraStaysLiveAndAStalledOneIsStillCaught()
    {
        QFETCH(bool, seen);
        QFETCH(bool, asked);
        listed->list({ front });
        control->setSelectedDevice(0);
        control->setPreviewSeen(seen);
        // As the session delivers a paced camera's frames: one per gap.
        for (auto elapsed = 0ms; elapsed < 60s;) {
            if (asked)
                control->pictureWanted(FrameSource::grabDelay);
            const std::chrono::milliseconds gap = session().framePacing();
            const std::chrono::milliseconds step = gap > 0ms ? gap : 33ms;
            session().deliver(makeFrame());
            test->scheduler.advance(step);
            elapsed += step;
        }
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Live);
        test->scheduler.advance(CameraWatch::shortestStall + CameraWatch::watchdogInterval);
        QCOMPARE(control->cameraStatus().state, CameraStatus::State::Unavailable);
        QVERIFY(control->cameraStatus().reason.startsWith(QStringLiteral("no frames for ")));
    }

    void destructionClosesTheCamera()
    {
        listed->list({ front });
        control->setSelectedDevice(0);
        control.reset();
        QCOMPARE(devices->openCount, 0);
        QVERIFY(!devices->session);
    }
};

QTEST_MAIN(TestCaptureControl)
#include "tst_CaptureControl.moc"
