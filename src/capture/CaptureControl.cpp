/*
 * Runs the capture session on the chosen camera and ties it to the camera watch. A choice goes
 * through the stored list to start(), which opens the device, adds it to the session and runs it;
 * captureOutput() then replaces the current frame on the streaming thread. Failures go to the
 * watch, which calls back into release() and reopen() to recover and into cameraStateChanged() to
 * clear the picture. The streaming thread hands its counts over in atomics and the first frame's
 * news in a queued call. A pause closes the camera but keeps the choice.
 */
#include "capture/CaptureControl.h"

#include "capture/CameraData.h"
#include "capture/CameraReasons.h"
#include "capture/CameraStatus.h"
#include "capture/CurrentFrame.h"
#include "capture/UnavailablePicture.h"
#include "platform/Alerts.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureDevices.h"

#include <QCoreApplication>

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

namespace {
QString nameOf(const std::optional<DeviceMoniker>& device)
{
    return device ? LogSafe::text(device->displayName) : QStringLiteral("(null)");
}
} // namespace

CaptureControl::CaptureControl(
    Links links, const Platform& platform, CaptureDevices& devices, CurrentFrame& frame)
    : links(std::move(links))
    , platform(platform)
    , devices(devices)
    , currentFrame(frame)
    , captureSession(devices.createSession())
{
    CameraWatch::Actions actions;
    actions.release = [this] { release(); };
    actions.reopen = [this](const DeviceMoniker& device) { reopen(device); };
    actions.changed = [this](const CameraStatus& status) { cameraStateChanged(status); };
    // framesDelivered is not reset when a camera is opened; the watch only looks at whether the
    // number has changed.
    actions.delivered = [this] {
        return CameraWatch::Delivery { framesDelivered.load(),
            std::chrono::nanoseconds(frameIntervalNs.load()) };
    };
    actions.route = [this] { return videoDeviceInput ? videoDeviceInput->route() : QString(); };
    watch = std::make_unique<CameraWatch>(platform.bus, platform.scheduler, devices, std::move(actions));
    // The handlers are set once the watch exists, because the failure handler calls it.
    captureSession->setFrameHandler([this](FramePtr frame) { captureOutput(std::move(frame)); });
    captureSession->setFailureHandler([this](const QString& reason) { watch->failed(reason); });
    // The watchdog is not fooled: a paced camera still delivers a frame a
    // second or more, a stalled one none.
    pacing = std::make_unique<FramePacing>(
        platform.scheduler, [this](std::chrono::milliseconds gap) { captureSession->setFramePacing(gap); });
}

CaptureControl::~CaptureControl()
{
    // The handlers are taken off first, so that stopping the session calls nothing in an object
    // being torn down. The watch goes after the input is closed, and takes its bus observers and
    // its callbacks into this object with it.
    captureSession->setFrameHandler(nullptr);
    captureSession->setPreviewHandler(nullptr);
    captureSession->setFailureHandler(nullptr);
    captureSession->stopRunning();
    closeInput();
    watch.reset();
}

void CaptureControl::setSelectedDevice(int index)
{
    openAt(index);
    Log::verbose(QStringLiteral("MainController: setSelectedDevice: sending clear device notification"));
    platform.bus.post(QString::fromLatin1(Keys::NOTIF_CAM_CLEAR));
}

void CaptureControl::openAt(int index)
{
    const auto& monikers = links.cameras.deviceMonikers;
    std::optional<DeviceMoniker> moniker;
    // A list that was never set yields no camera; an index outside a set list
    // means the stored camera is lost.
    if (monikers) {
        // With 3 cameras stored, 0 to 2 can be opened, while 3 or -1 counts as lost.
        if (index < 0 || index >= monikers->size()) {
            cameraLost(QStringLiteral("index %1 beyond bounds of %2 stored cameras")
                           .arg(index)
                           .arg(monikers->size()));
            return;
        }
        moniker = monikers->at(index);
    }
    Log::verbose(QStringLiteral("MainController: setSelectedDevice: Opening %1").arg(nameOf(moniker)));
    setSelectedVideoDevice(moniker);
}

void CaptureControl::cameraLost(const QString& reason)
{
    Log::error(QStringLiteral("MainController: setSelectedDevice: Error opening device - %1").arg(reason));
    // Posted directly and not through the watch, so no retry is scheduled and cameraStatus() keeps
    // the value it had.
    CameraStatus { CameraStatus::State::Unavailable, {}, reason, {} }.post(platform.bus);
    CameraData& cameras = links.cameras;
    // Told while the stored lists still hold their old entries.
    if (links.listLost)
        links.listLost();
    // The moniker list becomes empty, not unset. A later index 0 therefore fails the bounds check
    // again ("index 0 beyond bounds of 0") and is reported, where an unset list would just close
    // the camera.
    cameras.mydevices.clear();
    cameras.deviceStates.clear();
    cameras.deviceMonikers = DeviceMonikerList();
    Log::verbose(QStringLiteral("MainController: setSelectedDevice: show error message"));
    platform.alerts.show(Alerts::Style::Critical, QStringLiteral("Zelvanor"),
        QCoreApplication::translate("CaptureControl",
            "Your saved camera has been lost - plese add your camera(s) again from the "
            "Application Preferences. Sorry for the inconvenience. Please contact ")
            + platform.config.supportEmail
            + QCoreApplication::translate("CaptureControl", " if you require more assistance."),
        links.sheetWindow);
}

void CaptureControl::setSelectedVideoDevice(const std::optional<DeviceMoniker>& device)
{
    Log::verbose(QStringLiteral("MainController: setSelectedVideoDevice: Opening %1").arg(nameOf(device)));
    // Before the session starts, so its first frame is already masked.
    currentFrame.setCamera(device);
    if (captureSession->isRunning())
        captureSession->stopRunning();
    if (videoDeviceInput) {
        closeInput();
        Log::verbose(QStringLiteral(
            "MainController: setSelectedVideoDevice: Removed device from session and closed."));
    }
    // Remembered even while paused, so that the end of the pause opens the camera chosen last.
    chosen = device;
    if (!device || paused) {
        watch->closed();
        return;
    }
    // Must come before start(). If the watch were still closed, a failure would schedule no retry
    // and the first frame would be ignored.
    watch->opening(*device);
    const std::optional<Failure> failure = start(*device);
    if (!failure) {
        Log::verbose(QStringLiteral(
            "MainController: setSelectedVideoDevice: Device added starting the capture session."));
        return;
    }
    if (failure->step == Step::Open)
        Log::error(
            QStringLiteral("MainController: setSelectedVideoDevice: Failed to open video device - error = %1")
                .arg(failure->error));
    else
        Log::error(QStringLiteral(
            "MainController: setSelectedVideoDevice: Failed to add device to session - error = %1")
                       .arg(failure->error));
    // A failure is shown here because this open follows a choice or the end of a pause; the
    // watch's own attempts go through reopen(), which shows nothing.
    platform.alerts.showErrorSheet(CameraReasons::shown(failure->error), links.sheetWindow);
    // Moves the watch from opening to unavailable, with the first retry in 2 s.
    watch->failed(failure->error);
}

std::optional<CaptureControl::Failure> CaptureControl::start(const DeviceMoniker& device)
{
    QString error;
    videoDeviceInput = devices.open(device, &error);
    if (!videoDeviceInput)
        return Failure { Step::Open, error };
    if (!captureSession->addInput(*videoDeviceInput, &error)) {
        // closeInput() is not used because it would also remove from the session an input that was
        // never added. Moving the device out leaves videoDeviceInput null, the same as after a
        // failed open.
        std::unique_ptr<CaptureDevice> released = std::move(videoDeviceInput);
        released->close();
        return Failure { Step::Add, error };
    }
    // Set before the session runs, since the first frame can arrive on the streaming thread before
    // startRunning() returns and would then go unnoticed.
    awaitingFrame = true;
    captureSession->startRunning();
    return std::nullopt;
}

// The camera watch's retry: as an open, but nothing is shown or logged; the
// watch has logged the outage once.
void CaptureControl::reopen(const DeviceMoniker& device)
{
    // An earlier attempt that brought neither a frame nor an error still holds the device open.
    release();
    // The watch is already unavailable at this point, so failed() releases the camera and lets the
    // scheduled retry stand.
    if (const std::optional<Failure> failure = start(device))
        watch->failed(failure->error);
}

void CaptureControl::release()
{
    // Both steps check first, so a second release in a row, as when a retry follows a failure,
    // does nothing.
    if (captureSession->isRunning())
        captureSession->stopRunning();
    closeInput();
}

void CaptureControl::cameraStateChanged(const CameraStatus& status)
{
    if (status.state != CameraStatus::State::Unavailable)
        return;
    // No frozen frame is served or uploaded: consumers wait as for a first frame.
    currentFrame.swap(nullptr);
    // The session is stopped by now and sends the preview nothing, so the picture is handed over
    // from here. Without one the preview keeps what it last showed.
    if (previewHandler) {
        if (const FramePtr picture = UnavailablePicture::frame())
            previewHandler(picture);
    }
}

void CaptureControl::closeInput()
{
    if (!videoDeviceInput)
        return;
    // Taken out of the session first, so that the session does not hold a device that is closed
    // and destroyed.
    captureSession->removeInput();
    videoDeviceInput->close();
    videoDeviceInput.reset();
}

void CaptureControl::captureOutput(FramePtr frame)
{
    // Read here because the frame is moved away below. Storing the interval ahead of the count
    // means that whoever sees the new count also has its interval.
    frameIntervalNs.store(frame->interval.count());
    framesDelivered.fetch_add(1);
    currentFrame.swap(std::move(frame));
    // exchange() lets one frame per start send the news. It runs later on the main thread, when
    // the camera may already be closed, so frameArrived() checks the state again.
    if (awaitingFrame.exchange(false))
        QMetaObject::invokeMethod(&mainThread, [this] { watch->frameArrived(); });
}

void CaptureControl::setPreviewHandler(CaptureSession::FrameHandler handler)
{
    // A copy is kept for the unavailable picture, which does not come from the session.
    previewHandler = handler;
    captureSession->setPreviewHandler(std::move(handler));
}

void CaptureControl::setPreviewSeen(bool seen)
{
    pacing->setPreviewSeen(seen);
}

void CaptureControl::pictureWanted(std::chrono::milliseconds within)
{
    pacing->pictureWanted(within);
}

bool CaptureControl::isRunning() const
{
    return captureSession->isRunning();
}

void CaptureControl::stopRunning()
{
    // The input stays open, so selectedVideoDevice() still returns it; release() is what closes it
    // too.
    captureSession->stopRunning();
}

void CaptureControl::setPaused(bool on)
{
    if (on == paused)
        return;
    // Set ahead of the reopening below, because setSelectedVideoDevice() opens nothing while this
    // is true.
    paused = on;
    if (on) {
        Log::verbose(QStringLiteral("MainController: setPaused: closing the camera while paused."));
        release();
        watch->closed();
        // cameraStateChanged() empties the frame only for an unavailable camera, so a pause has to
        // do it itself.
        currentFrame.swap(nullptr);
    } else if (chosen) {
        Log::verbose(QStringLiteral("MainController: setPaused: opening the camera again."));
        // Copied because setSelectedVideoDevice() takes a reference and assigns to chosen while
        // still using it.
        const std::optional<DeviceMoniker> device = chosen;
        setSelectedVideoDevice(device);
    }
}
