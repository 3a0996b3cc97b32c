// The cameras GStreamer's device monitor finds ("Video/Source"), plus the
// built-in "Test Pattern" camera when asked for. Hot-plug messages arrive on
// a provider's thread and are handled on the main thread. Main thread; owned
// by the application, outlives every session and wizard.
#pragma once

#include "platform/capture/CaptureDevices.h"
#include "platform/capture/GstHandles.h"

#include <QObject>

#include <vector>

class NotificationBus;

class GstCaptureDevices : public QObject, public CaptureDevices {
public:
    static constexpr const char* testPatternId = "zelvanor:test-pattern";
    static constexpr const char* testPatternName = "Test Pattern";

    GstCaptureDevices(NotificationBus& bus, bool withTestPattern);
    ~GstCaptureDevices() override;

    DeviceMonikerList inputDevices(const QString& kind) const override;
    std::unique_ptr<CaptureDevice> open(const DeviceMoniker& moniker, QString* error) override;
    std::unique_ptr<CaptureSession> createSession() override;

    static DeviceMoniker testPattern();
    // The stored reference for a device: its kind from its caps, and
    // device.serial, else device.bus_path, else its path.
    static DeviceMoniker monikerFor(GstDevice* device);

private:
    struct Known {
        DeviceMoniker moniker;
        GstHandle<GstDevice> device;
    };
    NotificationBus& bus;
    const bool withTestPattern;
    GstHandle<GstDeviceMonitor> monitor;
    std::vector<Known> devices;

    void deviceAdded(GstHandle<GstDevice> device);
    void deviceRemoved(GstDevice* device);
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
};
