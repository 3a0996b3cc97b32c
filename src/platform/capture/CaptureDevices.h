// The cameras attached to the computer, by kind, and the way to open one.
// Hot-plug events are posted on the notification bus, on the main thread, as
// Keys::CAPTURE_DEVICE_CONNECTED / CAPTURE_DEVICE_DISCONNECTED with the device's
// DeviceMoniker as object and the CaptureDevices object as sender.
// Main thread; owned by the application (or a test), outlives its users.
#pragma once

#include "platform/capture/DeviceMoniker.h"

#include <QString>

#include <memory>

class CaptureDevice;
class CaptureSession;

class CaptureDevices {
public:
    static constexpr const char* videoKind = "video";
    // Cameras delivering one multiplexed audio and video stream.
    static constexpr const char* muxedKind = "muxed";
    // How a listed camera is opened: through PipeWire, directly (V4L2), or
    // the built-in pattern; another provider is named by its own name.
    static constexpr const char* pipeWireRoute = "pipewire";
    static constexpr const char* v4l2Route = "v4l2";
    static constexpr const char* builtInRoute = "built-in";

    virtual ~CaptureDevices() = default;

    // The connected devices of one kind, in the order they were found; a
    // camera that two providers list is listed once.
    virtual DeviceMonikerList inputDevices(const QString& kind) const = 0;
    // How open() would open a listed camera; empty when it is not listed.
    virtual QString routeOf(const DeviceMoniker&) const { return {}; }
    // The opened camera for a stored reference, or null with `error` saying
    // why (for example, the camera is not connected).
    virtual std::unique_ptr<CaptureDevice> open(const DeviceMoniker& moniker, QString* error) = 0;
    // An idle session with no input.
    virtual std::unique_ptr<CaptureSession> createSession() = 0;
};
