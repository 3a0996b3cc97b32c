/*
 * Plays a camera layer in memory. FakeCaptureDevices holds the connected monikers; the devices and
 * sessions it makes keep a reference back to it, through which they write its journal, its open
 * count and its session pointer, so it must outlive them. Frames and failures come in through
 * deliver() and fail() and reach the handlers on the caller's thread, and only while the session
 * runs.
 */
#include "FakeCapture.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"

FakeCaptureDevice::FakeCaptureDevice(FakeCaptureDevices& owner, DeviceMoniker moniker)
    : owner(owner)
    , identity(std::move(moniker))
{
    ++owner.openCount;
}

FakeCaptureDevice::~FakeCaptureDevice()
{
    close();
}

void FakeCaptureDevice::close()
{
    // The destructor calls this too; without the guard a camera closed by hand would be counted
    // and journalled twice.
    if (!open)
        return;
    open = false;
    --owner.openCount;
    owner.journal << QStringLiteral("close ") + identity.displayName;
}

FakeCaptureSession::FakeCaptureSession(FakeCaptureDevices& owner)
    : owner(owner)
{
    owner.session = this;
}

FakeCaptureSession::~FakeCaptureSession()
{
    // With sessions A then B made, destroying A must leave the pointer on B.
    if (owner.session == this)
        owner.session = nullptr;
}

bool FakeCaptureSession::addInput(CaptureDevice& device, QString* error)
{
    owner.journal << QStringLiteral("add ") + device.moniker().displayName;
    // The attempt is journalled before this check, so refusals show up too. A second input is
    // refused until removeInput().
    if (input || owner.failAdd.contains(device.moniker().displayName)) {
        *error = QStringLiteral("cannot add %1").arg(device.moniker().displayName);
        return false;
    }
    input = &device;
    return true;
}

void FakeCaptureSession::removeInput()
{
    if (!input)
        return;
    owner.journal << QStringLiteral("remove ") + input->moniker().displayName;
    input = nullptr;
}

void FakeCaptureSession::startRunning()
{
    owner.journal << QStringLiteral("start");
    // Without an input the call is journalled, but the session does not run.
    running = input != nullptr;
}

void FakeCaptureSession::stopRunning()
{
    if (running)
        owner.journal << QStringLiteral("stop");
    running = false;
}

void FakeCaptureSession::deliver(const FramePtr& frame)
{
    if (!running)
        return;
    if (previewHandler)
        previewHandler(frame);
    if (frameHandler)
        frameHandler(frame);
}

void FakeCaptureSession::fail(const QString& reason)
{
    if (!running)
        return;
    // Stopping first lets the handler see isRunning() as false and start the session again.
    stopRunning();
    if (failureHandler)
        failureHandler(reason);
}

FakeCaptureDevices::FakeCaptureDevices(NotificationBus* bus)
    : bus(bus)
{
}

DeviceMonikerList FakeCaptureDevices::inputDevices(const QString& kind) const
{
    DeviceMonikerList list;
    for (const auto& moniker : connected) {
        if (moniker.kind == kind)
            list << moniker;
    }
    return list;
}

std::unique_ptr<CaptureDevice> FakeCaptureDevices::open(const DeviceMoniker& moniker, QString* error)
{
    journal << QStringLiteral("open ") + moniker.displayName;
    if (!connected.contains(moniker)) {
        *error = QStringLiteral("The camera “%1” is not connected.").arg(moniker.displayName);
        return nullptr;
    }
    if (failOpen.contains(moniker.displayName)) {
        *error = QStringLiteral("%1 is busy").arg(moniker.displayName);
        return nullptr;
    }
    return std::make_unique<FakeCaptureDevice>(*this, moniker);
}

std::unique_ptr<CaptureSession> FakeCaptureDevices::createSession()
{
    return std::make_unique<FakeCaptureSession>(*this);
}

void FakeCaptureDevices::plug(const DeviceMoniker& moniker)
{
    // The list changes before the post, so a listener that then asks for inputDevices() finds the
    // camera.
    connected << moniker;
    if (bus)
        bus->post(Keys::CAPTURE_DEVICE_CONNECTED, QVariant::fromValue(moniker),
            static_cast<const CaptureDevices*>(this));
}

void FakeCaptureDevices::unplug(const DeviceMoniker& moniker)
{
    connected.removeAll(moniker);
    if (bus)
        bus->post(Keys::CAPTURE_DEVICE_DISCONNECTED, QVariant::fromValue(moniker),
            static_cast<const CaptureDevices*>(this));
}
