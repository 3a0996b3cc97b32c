#include "platform/capture/GstCaptureDevices.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/capture/GstCaptureDevice.h"
#include "platform/capture/GstCaptureSession.h"
#include "platform/capture/GstHandles.h"
#include "platform/capture/GstSourceBins.h"

#include <algorithm>
#include <vector>

namespace {
bool isMuxedStructure(const GstStructure* structure)
{
    gboolean systemStream = FALSE;
    if (gst_structure_get_boolean(structure, "systemstream", &systemStream) && systemStream)
        return true;
    return gst_structure_has_name(structure, "video/mpegts")
        || gst_structure_has_name(structure, "video/x-dv");
}

// A device is muxed when everything it offers is a multiplexed stream.
QString kindOf(GstDevice* device)
{
    GstCapsHandle caps(gst_device_get_caps(device));
    if (!caps || gst_caps_is_any(caps.get()) || gst_caps_is_empty(caps.get()))
        return QString::fromLatin1(CaptureDevices::videoKind);
    for (guint i = 0; i < gst_caps_get_size(caps.get()); ++i) {
        if (!isMuxedStructure(gst_caps_get_structure(caps.get(), i)))
            return QString::fromLatin1(CaptureDevices::videoKind);
    }
    return QString::fromLatin1(CaptureDevices::muxedKind);
}

QString stableIdOf(GstDevice* device, const QString& displayName)
{
    GstStructure* properties = gst_device_get_properties(device);
    QString id;
    for (const char* field : { "device.serial", "device.bus_path", "device.path" }) {
        const gchar* value = properties ? gst_structure_get_string(properties, field) : nullptr;
        if (value && *value) {
            id = QString::fromUtf8(value);
            break;
        }
    }
    if (properties)
        gst_structure_free(properties);
    // A device that tells nothing about itself is known by its name.
    return id.isEmpty() ? QStringLiteral("name:") + displayName : id;
}

// The stored reference for a device: its kind from its caps, and
// device.serial, else device.bus_path, else its path.
DeviceMoniker monikerFor(GstDevice* device)
{
    GCharHandle name(gst_device_get_display_name(device));
    const QString displayName = QString::fromUtf8(name.get());
    return DeviceMoniker { kindOf(device), stableIdOf(device, displayName), displayName };
}
} // namespace

struct GstCaptureDevices::Monitor {
    struct Known {
        DeviceMoniker moniker;
        GstHandle<GstDevice> device;
    };
    explicit Monitor(GstCaptureDevices& owner)
        : owner(owner)
    {
    }

    GstCaptureDevices& owner;
    GstHandle<GstDeviceMonitor> handle;
    std::vector<Known> devices;

    void deviceAdded(GstHandle<GstDevice> device);
    void deviceRemoved(GstDevice* device);
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
};

GstCaptureDevices::GstCaptureDevices(NotificationBus& bus, bool withTestPattern)
    : bus(bus)
    , withTestPattern(withTestPattern)
    , monitor(std::make_unique<Monitor>(*this))
{
    ensureGstInitialised();
    monitor->handle.reset(GST_DEVICE_MONITOR(gst_object_ref_sink(gst_device_monitor_new())));
    gst_device_monitor_add_filter(monitor->handle.get(), "Video/Source", nullptr);
    GstHandle<GstBus> monitorBus(gst_device_monitor_get_bus(monitor->handle.get()));
    gst_bus_set_sync_handler(monitorBus.get(), &Monitor::onBusMessage, monitor.get(), nullptr);
    if (!gst_device_monitor_start(monitor->handle.get()))
        Log::warning(QStringLiteral("GstCaptureDevices: start: No camera monitor could be started."));
    GList* found = gst_device_monitor_get_devices(monitor->handle.get());
    for (GList* item = found; item; item = item->next)
        monitor->deviceAdded(GstHandle<GstDevice>(GST_DEVICE(item->data)));
    g_list_free(found);
}

GstCaptureDevices::~GstCaptureDevices()
{
    gst_device_monitor_stop(monitor->handle.get());
    GstHandle<GstBus> monitorBus(gst_device_monitor_get_bus(monitor->handle.get()));
    gst_bus_set_sync_handler(monitorBus.get(), nullptr, nullptr, nullptr);
}

DeviceMoniker GstCaptureDevices::testPattern()
{
    return DeviceMoniker { QString::fromLatin1(videoKind), QString::fromLatin1(testPatternId),
        QString::fromLatin1(testPatternName) };
}

DeviceMonikerList GstCaptureDevices::inputDevices(const QString& kind) const
{
    DeviceMonikerList list;
    for (const auto& known : monitor->devices) {
        if (known.moniker.kind == kind)
            list.append(known.moniker);
    }
    if (withTestPattern && kind == QLatin1String(videoKind))
        list.append(testPattern());
    return list;
}

std::unique_ptr<CaptureDevice> GstCaptureDevices::open(const DeviceMoniker& moniker, QString* error)
{
    if (withTestPattern && moniker == testPattern())
        return GstCaptureDevice::open(testPattern(), GstSourceBins::testPattern(), error);
    auto& devices = monitor->devices;
    const auto known = std::find_if(devices.begin(), devices.end(),
        [&](const Monitor::Known& entry) { return entry.moniker == moniker; });
    if (known == devices.end()) {
        if (error)
            *error = QStringLiteral("The camera “%1” is not connected.").arg(moniker.displayName);
        return nullptr;
    }
    return GstCaptureDevice::open(known->moniker, GstSourceBins::forDevice(known->device.get()), error);
}

std::unique_ptr<CaptureSession> GstCaptureDevices::createSession()
{
    return std::make_unique<GstCaptureSession>();
}

void GstCaptureDevices::Monitor::deviceAdded(GstHandle<GstDevice> device)
{
    const bool known = std::any_of(devices.begin(), devices.end(),
        [&](const Known& entry) { return entry.device.get() == device.get(); });
    if (known)
        return;
    const DeviceMoniker moniker = monikerFor(device.get());
    Log::verbose(
        QStringLiteral("GstCaptureDevices: deviceAdded: %1 (%2)").arg(moniker.displayName, moniker.kind));
    devices.push_back(Known { moniker, std::move(device) });
    owner.bus.post(QString::fromLatin1(Keys::CAPTURE_DEVICE_CONNECTED), QVariant::fromValue(moniker),
        static_cast<const CaptureDevices*>(&owner));
}

void GstCaptureDevices::Monitor::deviceRemoved(GstDevice* device)
{
    const auto known = std::find_if(
        devices.begin(), devices.end(), [&](const Known& entry) { return entry.device.get() == device; });
    if (known == devices.end())
        return;
    const DeviceMoniker moniker = known->moniker;
    devices.erase(known);
    Log::verbose(QStringLiteral("GstCaptureDevices: deviceRemoved: %1").arg(moniker.displayName));
    owner.bus.post(QString::fromLatin1(Keys::CAPTURE_DEVICE_DISCONNECTED), QVariant::fromValue(moniker),
        static_cast<const CaptureDevices*>(&owner));
}

GstBusSyncReply GstCaptureDevices::Monitor::onBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    const bool added = GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED;
    const bool removed = GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_REMOVED;
    // The parse gives a reference of its own; a dropped message is the handler's to release.
    GstDevice* device = nullptr;
    if (added)
        gst_message_parse_device_added(message, &device);
    else if (removed)
        gst_message_parse_device_removed(message, &device);
    gst_message_unref(message);
    if (!device)
        return GST_BUS_DROP;
    // The reference travels with the queued call and is dropped if the
    // device list is gone before the call runs.
    auto held = std::make_shared<GstHandle<GstDevice>>(device);
    auto* monitor = static_cast<Monitor*>(self);
    QMetaObject::invokeMethod(
        &monitor->owner,
        [monitor, held, added] {
            if (added)
                monitor->deviceAdded(std::move(*held));
            else
                monitor->deviceRemoved(held->get());
        },
        Qt::QueuedConnection);
    return GST_BUS_DROP;
}
