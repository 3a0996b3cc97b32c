// Opens and closes the camera chosen in the main window's pop-up, owns the
// capture session and keeps the current frame. A camera that fails or goes
// away while chosen is brought back through its camera watch, without a word
// to the user; while it is unavailable no frame is held and the preview shows
// so. Main thread, except captureOutput, which runs on the streaming thread.
// Owned by MainController.
#pragma once

#include "capture/CameraWatch.h"
#include "capture/FramePacing.h"
#include "platform/Platform.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/DeviceMoniker.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CameraData;
class CaptureDevice;
class CaptureDevices;
class CurrentFrame;
class QWidget;

class CaptureControl {
public:
    struct Links {
        // The stored cameras it opens from.
        CameraData& cameras;
        // The window that carries error sheets; may be null.
        QWidget* sheetWindow = nullptr;
        // Told when the stored camera list was found lost and emptied, so
        // the camera pop-up can be emptied too.
        std::function<void()> listLost;
    };

    // Creates the session with its frame output; opens no camera.
    CaptureControl(Links links, const Platform& platform, CaptureDevices& devices, CurrentFrame& frame);
    // Detaches the handlers and closes the camera.
    ~CaptureControl();
    CaptureControl(const CaptureControl&) = delete;
    CaptureControl& operator=(const CaptureControl&) = delete;

    // Opens the stored camera at `index`, the camera pop-up's selection; an
    // index the stored list does not have means the list is lost.
    void setSelectedDevice(int index);
    // The open camera, or null.
    const CaptureDevice* selectedVideoDevice() const { return videoDeviceInput.get(); }
    // Replaces the session's camera; nothing closes the camera and leaves the
    // session stopped.
    void setSelectedVideoDevice(const std::optional<DeviceMoniker>& device);
    // The frame handler: swaps the current frame (and marks the first one).
    void captureOutput(FramePtr frame);
    // The main window's preview feed, called on the streaming thread (and on
    // the main thread for the unavailable picture).
    void setPreviewHandler(CaptureSession::FrameHandler handler);
    // Whether the preview can be seen: then every camera frame is made into a
    // picture; else only as many as the pictures asked for need (FramePacing).
    // Unseen until told otherwise (headless, or a window not yet shown).
    void setPreviewSeen(bool seen);
    // A picture was asked for (a grab, the local server, the stream), its
    // frame no older than `within`.
    void pictureWanted(std::chrono::milliseconds within);
    bool isRunning() const;
    void stopRunning();
    // Paused: the camera is closed (its light goes off) and stays closed,
    // whatever is chosen meanwhile; the end of the pause opens the chosen one.
    void setPaused(bool paused);
    const CameraStatus& cameraStatus() const { return watch->status(); }

private:
    enum class Step { Open, Add };
    struct Failure {
        Step step;
        QString error;
    };

    Links links;
    Platform platform;
    CaptureDevices& devices;
    CurrentFrame& currentFrame;
    std::unique_ptr<CaptureSession> captureSession;
    std::unique_ptr<CaptureDevice> videoDeviceInput;
    CaptureSession::FrameHandler previewHandler;
    // Set when a session starts; the first frame after it tells the watch.
    std::atomic<bool> awaitingFrame { false };
    // Counted on the streaming thread, read by the watch's frame watchdog.
    std::atomic<std::uint64_t> framesDelivered { 0 };
    std::atomic<std::int64_t> frameIntervalNs { 0 };
    // Carries the first frame's news to the main thread; calls die with it.
    QObject mainThread;
    std::unique_ptr<CameraWatch> watch;
    // The camera chosen last, opened again when a pause ends.
    std::optional<DeviceMoniker> chosen;
    bool paused = false;
    std::unique_ptr<FramePacing> pacing;

    void openAt(int index);
    void cameraLost(const QString& reason);
    // Opens `device` and starts the session on it; the failed step otherwise.
    std::optional<Failure> start(const DeviceMoniker& device);
    void reopen(const DeviceMoniker& device);
    void release();
    void closeInput();
    void cameraStateChanged(const CameraStatus& status);
};
