// The cameras GStreamer's device monitor finds ("Video/Source": V4L2, and
// PipeWire's camera nodes when a PipeWire daemon runs), one entry per camera
// (CameraListing), plus the built-in "Test Pattern" camera when asked for.
// Hot-plug messages arrive on
// a provider's thread and are handled on the main thread. Main thread; owned
// by the application, outlives every session and wizard.
#pragma once

#include "platform/capture/CaptureDevices.h"

#include <QObject>

#include <memory>

class NotificationBus;

class GstCaptureDevices : public QObject, public CaptureDevices {
public:
    static constexpr const char* testPatternId = "zelvanor:test-pattern";
    static constexpr const char* testPatternName = "Test Pattern";

    GstCaptureDevices(NotificationBus& bus, bool withTestPattern);
    ~GstCaptureDevices() override;

    DeviceMonikerList inputDevices(const QString& kind) const override;
    QString routeOf(const DeviceMoniker& moniker) const override;
    std::unique_ptr<CaptureDevice> open(const DeviceMoniker& moniker, QString* error) override;
    std::unique_ptr<CaptureSession> createSession() override;

    static DeviceMoniker testPattern();

private:
    // The device monitor and the devices it found; GStreamer's types stay
    // in the source file, so the layers above need no GStreamer headers.
    struct Monitor;
    NotificationBus& bus;
    const bool withTestPattern;
    std::unique_ptr<Monitor> monitor;
};
