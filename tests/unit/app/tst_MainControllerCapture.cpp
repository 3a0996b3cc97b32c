// The controller with a (fake) capture layer: the camera opens at start,
// follows the pop-up and the camera list, feeds the preview and closes with
// the window.
#include "ControllerHarness.h"

#include "capture/CameraData.h"
#include "capture/FramePacing.h"
#include "platform/Keys.h"

#include <QtTest>

using namespace Keys;

namespace {
// Shared by all the tests here. The monikers, not the names, tell which camera is open: a camera
// may be listed as "My Cam" while its device is the garden one.
const DeviceMoniker desk = FakeCaptureDevices::video(QStringLiteral("Desk Cam"));
const DeviceMoniker garden = FakeCaptureDevices::video(QStringLiteral("Garden Cam"));

// Builds the payload of NOTIF_CAM_ADD: the name to list and the device behind it.
QVariantMap addition(const QString& name, const DeviceMoniker& device)
{
    return { { SETTS_DEV_NAME, name }, { SETTS_DEV_MONIKER, QVariant::fromValue(device) } };
}

FramePtr blackFrame()
{
    // Four bytes for each pixel: 320 * 240 * 4 is 307200 bytes, and a row takes 1280 with no
    // padding.
    auto pixels = std::make_shared<std::vector<uint8_t>>(320 * 240 * 4, 0);
    auto frame = std::make_shared<Frame>();
    frame->width = 320;
    frame->height = 240;
    frame->stride = 320 * 4;
    frame->pixels = pixels->data();
    // The frame's pixel pointer is raw, so the frame must also hold the buffer's owner. Without
    // this the memory would be gone when the function returns.
    frame->storage = pixels;
    return frame;
}
} // namespace

class TestMainControllerCapture : public QObject {
    Q_OBJECT

    static void prepare(ControllerHarness& h)
    {
        // Has to be set before the harness starts the controller, as do the plugged devices, so
        // that the camera can open at start.
        h.withCapture = true;
        h.capture.plug(desk);
        h.capture.plug(garden);
    }

private slots:
    // A stored name without a moniker cannot be matched to a device. The user gets one critical
    // alert and one clear notification, not one for each list that is emptied.
    void namesWithoutMonikersLoseTheCameraOnce()
    {
        ControllerHarness h;
        prepare(h);
        h.saveCameras({ QStringLiteral("Desk Cam") });
        int clears = 0;
        // Added before the start, because the clear is posted while the controller starts.
        h.test.bus.addObserver(&h, NOTIF_CAM_CLEAR, [&](const Notification&) { ++clears; });
        MainController& controller = h.start();
        QCOMPARE(h.test.alerts.shown.size(), std::size_t(1));
        QCOMPARE(h.test.alerts.shown.front().style, Alerts::Style::Critical);
        QCOMPARE(clears, 1);
        QVERIFY(controller.cameras().videoDevices().isEmpty());
        QVERIFY(h.view.cameraNames.isEmpty());
        QVERIFY(controller.cameras().cameraData().mydevices.isEmpty());
        // The emptied lists reach the store when the window closes.
        QCOMPARE(h.settings().list(SETTS_DEVICES), QStringList { "Desk Cam" });
        h.view.closeWindow();
        QVERIFY(h.settings().list(SETTS_DEVICES).isEmpty());
    }

    void theFirstCameraOpensFeedsThePreviewAndReopensAfterARestart()
    {
        ControllerHarness h;
        prepare(h);
        h.start();
        // As when the first-run wizard opened.
        h.settings().setBool(SETTS_FIRST_RUN, false);
        // Without a listed camera the session exists but stands still; the addition below is what
        // starts it.
        QVERIFY(!h.capture.session->isRunning());
        h.post(NOTIF_CAM_ADD, addition(QStringLiteral("My Cam"), garden));
        QCOMPARE(h.view.cameraNames, QStringList { "My Cam" });
        QCOMPARE(h.view.selected, 0);
        QVERIFY(h.capture.session->isRunning());
        QCOMPARE(h.capture.session->currentInput()->moniker(), garden);
        QVERIFY(h.controller->cameras().hasCameras());

        // One delivered frame has to reach both ends: the window's preview and the frame source
        // that serves the pictures.
        h.capture.session->deliver(blackFrame());
        QCOMPARE(h.view.previewImages.load(), 1);
        QVERIFY(h.controller->frameSource().currentFrame().take());

        h.view.closeWindow();
        QVERIFY(!h.capture.session->isRunning());
        // Stopping the session is not enough; the device must be let go too, or the next run could
        // find it busy.
        QCOMPARE(h.capture.openCount, 0);
        // The old controller must go before the next start. The harness keeps the settings, which
        // is how the second run knows the camera.
        h.controller.reset();

        // The next run opens the same camera from the stored list.
        h.capture.journal.clear();
        h.start();
        // The order counts: the device is opened, then added to the session, and only then does
        // the session start. The journal was cleared above, so it shows the second run alone.
        QCOMPARE(h.capture.journal, (QStringList { "open Garden Cam", "add Garden Cam", "start" }));
        QVERIFY(h.test.alerts.shown.empty());
    }

    // The window's preview being seen, and the pictures asked of the frame
    // source, decide how many of the camera's frames the session delivers.
    void theSeenPreviewAndThePicturesAskedForPaceTheCamera()
    {
        ControllerHarness h;
        prepare(h);
        h.start();
        // The controller has put its callback into the view; the test calls it to play the window
        // being shown or hidden.
        QVERIFY(h.view.previewSeen);
        FakeCaptureSession& session = *h.capture.session;
        QCOMPARE(session.framePacing(), FramePacing::unaskedGap);
        h.view.previewSeen(true);
        // A zero gap means that the session holds no frame back while the preview is seen.
        QCOMPARE(session.framePacing(), std::chrono::milliseconds::zero());
        h.view.previewSeen(false);
        QCOMPARE(session.framePacing(), FramePacing::unaskedGap);
        FrameRequest grab = h.controller->frameSource().requestJpeg(FrameSource::Consumer::LiveImage, {});
        QCOMPARE(session.framePacing(), std::chrono::milliseconds(FrameSource::grabDelay));
        grab.cancel();
        // Cancelling a request does not slow the camera at once. The demand lingers, so the test
        // moves the scheduler's clock past that time before it expects the slow pace again.
        h.test.scheduler.advance(FramePacing::demandLinger);
        QCOMPARE(session.framePacing(), FramePacing::unaskedGap);
        // The local server's picture is asked for too.
        (void)h.controller->frameSource().currentJpeg();
        QCOMPARE(session.framePacing(), std::chrono::milliseconds(FrameSource::grabDelay));
        h.controller.reset();
        // The callback must be cleared with the controller, or the view would later call into a
        // destroyed object.
        QVERIFY(!h.view.previewSeen);
    }

    void thePopUpChoosesTheCamera()
    {
        ControllerHarness h;
        prepare(h);
        h.start();
        h.post(NOTIF_CAM_ADD, addition(QStringLiteral("Desk"), desk));
        h.post(NOTIF_CAM_ADD, addition(QStringLiteral("Garden"), garden));
        // Adding a second camera does not switch: the first stays open until another is chosen.
        QCOMPARE(h.capture.session->currentInput()->moniker(), desk);
        // A real pop-up has already changed its index when it reports the choice, so the fake view
        // is set first and the event sent after it.
        h.view.selected = 1;
        h.view.events->cameraSelectionChanged(1);
        QCOMPARE(h.capture.session->currentInput()->moniker(), garden);
        // Still one open device: the switch to the garden camera has closed the desk one.
        QCOMPARE(h.capture.openCount, 1);
    }

    // Deletion takes the camera off the list and turns the status lamp off, but the running
    // session is left alone.
    void deletingTheOpenCameraLeavesItOpen()
    {
        ControllerHarness h;
        prepare(h);
        h.start();
        h.post(NOTIF_CAM_ADD, addition(QStringLiteral("Desk"), desk));
        // The payload carries both the name and the position in the list, here 0 for the one
        // camera.
        h.post(NOTIF_CAM_DELETE,
            QVariantMap { { SETTS_DEV_NAME, QStringLiteral("Desk") }, { SETTS_DEV_INDEX, 0 } });
        QVERIFY(h.capture.session->isRunning());
        QVERIFY(!h.controller->cameras().hasCameras());
        QVERIFY(!h.view.statusLamp());
    }
};

QTEST_GUILESS_MAIN(TestMainControllerCapture)
#include "tst_MainControllerCapture.moc"
