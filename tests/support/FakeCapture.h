// A capture layer for tests: devices the test plugs and unplugs, opens that
// can be made to fail, and a session that records every call and lets the
// test deliver frames. Every call lands in one journal ("open Front", ...).
#pragma once

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/CaptureSession.h"

#include <QSet>
#include <QStringList>

class NotificationBus;
class FakeCaptureDevices;

class FakeCaptureDevice : public CaptureDevice {
public:
    FakeCaptureDevice(FakeCaptureDevices& owner, DeviceMoniker moniker);
    ~FakeCaptureDevice() override;
    const DeviceMoniker& moniker() const override { return identity; }
    void close() override;
    bool isOpen() const { return open; }

private:
    FakeCaptureDevices& owner;
    DeviceMoniker identity;
    bool open = true;
};

class FakeCaptureSession : public CaptureSession {
public:
    explicit FakeCaptureSession(FakeCaptureDevices& owner);
    ~FakeCaptureSession() override;
    bool addInput(CaptureDevice& device, QString* error) override;
    void removeInput() override;
    bool hasInput() const override { return input != nullptr; }
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return running; }
    void setFrameHandler(FrameHandler handler) override { frameHandler = std::move(handler); }
    void setPreviewHandler(FrameHandler handler) override { previewHandler = std::move(handler); }
    void setFailureHandler(FailureHandler handler) override { failureHandler = std::move(handler); }
    void setFramePacing(std::chrono::milliseconds gap) override { pacing = gap; }

    // The pacing last asked for (zero: every frame).
    std::chrono::milliseconds framePacing() const { return pacing; }
    // As the streaming thread would: the preview first, then the frame output.
    void deliver(const FramePtr& frame);
    // As a camera failing while it runs: the session stops, then tells why.
    void fail(const QString& reason);
    CaptureDevice* currentInput() const { return input; }
    bool hasFrameHandler() const { return static_cast<bool>(frameHandler); }
    bool hasPreviewHandler() const { return static_cast<bool>(previewHandler); }

private:
    FakeCaptureDevices& owner;
    CaptureDevice* input = nullptr;
    bool running = false;
    FrameHandler frameHandler;
    FrameHandler previewHandler;
    FailureHandler failureHandler;
    std::chrono::milliseconds pacing { 0 };
};

class FakeCaptureDevices : public CaptureDevices {
public:
    // Hot-plug posts go to `bus` when one is given.
    explicit FakeCaptureDevices(NotificationBus* bus = nullptr);

    DeviceMonikerList inputDevices(const QString& kind) const override;
    std::unique_ptr<CaptureDevice> open(const DeviceMoniker& moniker, QString* error) override;
    std::unique_ptr<CaptureSession> createSession() override;

    void plug(const DeviceMoniker& moniker);
    void unplug(const DeviceMoniker& moniker);
    static DeviceMoniker video(const QString& name)
    {
        return { QStringLiteral("video"), name + "-id", name };
    }
    static DeviceMoniker muxed(const QString& name)
    {
        return { QStringLiteral("muxed"), name + "-id", name };
    }

    QStringList journal;
    // Display names whose open fails, and whose input the session refuses.
    QSet<QString> failOpen;
    QSet<QString> failAdd;
    int openCount = 0; // cameras open right now
    FakeCaptureSession* session = nullptr; // the last session made, while it lives

private:
    NotificationBus* bus;
    DeviceMonikerList connected;
};
