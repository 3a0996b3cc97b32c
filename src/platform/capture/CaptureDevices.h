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

    virtual ~CaptureDevices() = default;

    // The connected devices of one kind, in the order they were found.
    virtual DeviceMonikerList inputDevices(const QString& kind) const = 0;
    // The opened camera for a stored reference, or null with `error` saying
    // why (for example, the camera is not connected).
    virtual std::unique_ptr<CaptureDevice> open(const DeviceMoniker& moniker, QString* error) = 0;
    // An idle session with no input.
    virtual std::unique_ptr<CaptureSession> createSession() = 0;
};
