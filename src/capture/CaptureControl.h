// Opens and closes the camera chosen in the main window's pop-up, owns the
// capture session and keeps the current frame. Main thread, except
// captureOutput, which runs on the streaming thread. Owned by MainController.
#pragma once

#include "platform/Platform.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/DeviceMoniker.h"

#include <QString>

#include <memory>
#include <optional>

class CaptureDevice;
class CaptureDevices;
class CaptureHost;
class CurrentFrame;

class CaptureControl {
public:
    // Creates the session with its frame output; opens no camera.
    CaptureControl(CaptureHost& host, const Platform& platform, CaptureDevices& devices, CurrentFrame& frame);
    // Detaches the handlers and closes the camera.
    ~CaptureControl();
    CaptureControl(const CaptureControl&) = delete;
    CaptureControl& operator=(const CaptureControl&) = delete;

    // The pop-up's entry, or nothing when no camera is listed.
    std::optional<QString> selectedDevice() const;
    // Opens the pop-up's selection; the index passed is not consulted.
    void setSelectedDevice(int index);
    // The open camera, or null.
    const CaptureDevice* selectedVideoDevice() const { return videoDeviceInput.get(); }
    // Replaces the session's camera; nothing closes the camera and leaves the
    // session stopped.
    void setSelectedVideoDevice(const std::optional<DeviceMoniker>& device);
    // The frame handler: only swaps the current frame.
    void captureOutput(FramePtr frame);
    // The main window's preview feed, called on the streaming thread.
    void setPreviewHandler(CaptureSession::FrameHandler handler);
    bool isRunning() const;
    void stopRunning();

private:
    CaptureHost& host;
    Platform platform;
    CaptureDevices& devices;
    CurrentFrame& currentFrame;
    std::unique_ptr<CaptureSession> captureSession;
    std::unique_ptr<CaptureDevice> videoDeviceInput;

    void openAt(int index);
    void cameraLost(const QString& reason);
    void closeInput();
    void attachInput(std::unique_ptr<CaptureDevice> device);
};
