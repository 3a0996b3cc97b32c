#include "platform/capture/GstCaptureDevices.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/capture/CameraIdentity.h"
#include "platform/capture/CameraListing.h"
#include "platform/capture/GstCaptureDevice.h"
#include "platform/capture/GstCaptureSession.h"
#include "platform/capture/GstHandles.h"
#include "platform/capture/GstSourceBins.h"
#include "platform/capture/UdevCameraFacts.h"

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
    // Nothing known about the formats counts as plain video, and one format that is not
    // multiplexed settles it: image/jpeg beside video/mpegts gives the video kind, video/mpegts
    // alone the muxed kind.
    GstCapsHandle caps(gst_device_get_caps(device));
    if (!caps || gst_caps_is_any(caps.get()) || gst_caps_is_empty(caps.get()))
        return QString::fromLatin1(CaptureDevices::videoKind);
    for (guint i = 0; i < gst_caps_get_size(caps.get()); ++i) {
        if (!isMuxedStructure(gst_caps_get_structure(caps.get(), i)))
            return QString::fromLatin1(CaptureDevices::videoKind);
    }
    return QString::fromLatin1(CaptureDevices::muxedKind);
}

CameraIdentity::Properties propertiesOf(GstDevice* device)
{
    CameraIdentity::Properties properties;
    GstStructure* structure = gst_device_get_properties(device);
    if (!structure)
        return properties;
    for (int i = 0; i < gst_structure_n_fields(structure); ++i) {
        const gchar* field = gst_structure_nth_field_name(structure, guint(i));
        if (const gchar* value = gst_structure_get_string(structure, field))
            properties.insert(QString::fromUtf8(field), QString::fromUtf8(value));
    }
    gst_structure_free(structure);
    return properties;
}

// The stored reference for a device: its kind from its caps, and its stable
// id from its properties and what udev knows of its device node.
DeviceMoniker monikerFor(GstDevice* device)
{
    GCharHandle name(gst_device_get_display_name(device));
    const QString displayName = QString::fromUtf8(name.get());
    const CameraIdentity::Properties properties
        = CameraIdentity::withUdevFacts(propertiesOf(device), &UdevCameraFacts::lookup);
    return DeviceMoniker { kindOf(device), CameraIdentity::stableId(properties, displayName), displayName };
}

// PipeWire's device provider runs for the rest of the program once a device
// list has started it: every monitor's start and stop only count on top of
// this one. Its thread ends with a corrupted heap at times after a node went
// and came back (gstreamer1.0-pipewire 0.3.65), which aborts the program.
void keepPipeWireProviderRunning()
{
    static const bool started = [] {
        // The provider is one per process; its reference is kept on purpose.
        GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("pipewiredeviceprovider");
        return provider && gst_device_provider_start(provider);
    }();
    (void)started;
}

// The way a device is opened: the name of the provider that lists it.
QString routeOf(GstDevice* device)
{
    GstHandle<GstObject> parent(gst_object_get_parent(GST_OBJECT(device)));
    if (!parent || !GST_IS_DEVICE_PROVIDER(parent.get()))
        return {};
    GstDeviceProviderFactory* factory = gst_device_provider_get_factory(GST_DEVICE_PROVIDER(parent.get()));
    const gchar* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    if (!name)
        return {};
    if (g_str_equal(name, "pipewiredeviceprovider"))
        return QString::fromLatin1(CaptureDevices::pipeWireRoute);
    if (g_str_equal(name, "v4l2deviceprovider"))
        return QString::fromLatin1(CaptureDevices::v4l2Route);
    return QString::fromUtf8(name);
}
} // namespace

struct GstCaptureDevices::Monitor {
    explicit Monitor(GstCaptureDevices& owner)
        : owner(owner)
    {
    }

    GstCaptureDevices& owner;
    GstHandle<GstDeviceMonitor> handle;
    // Every provider's devices, each held while listed; the listing's tokens
    // are these devices.
    std::vector<GstHandle<GstDevice>> devices;
    // Removed PipeWire devices, kept until the list goes.
    std::vector<GstHandle<GstDevice>> retired;
    CameraListing listing;

    void deviceAdded(GstHandle<GstDevice> device);
    void deviceRemoved(GstDevice* device);
    void post(const std::vector<CameraListing::Event>& events);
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
    keepPipeWireProviderRunning();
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
    monitor->retired.clear();
}

DeviceMoniker GstCaptureDevices::testPattern()
{
    return DeviceMoniker { QString::fromLatin1(videoKind), QString::fromLatin1(testPatternId),
        QString::fromLatin1(testPatternName) };
}

DeviceMonikerList GstCaptureDevices::inputDevices(const QString& kind) const
{
    DeviceMonikerList list = monitor->listing.cameras(kind);
    if (withTestPattern && kind == QLatin1String(videoKind))
        list.append(testPattern());
    return list;
}

QString GstCaptureDevices::routeOf(const DeviceMoniker& moniker) const
{
    if (withTestPattern && moniker == testPattern())
        return QString::fromLatin1(builtInRoute);
    const CameraListing::Entry* entry = monitor->listing.preferred(moniker);
    return entry ? entry->route : QString();
}

std::unique_ptr<CaptureDevice> GstCaptureDevices::open(const DeviceMoniker& moniker, QString* error)
{
    if (withTestPattern && moniker == testPattern())
        return GstCaptureDevice::open(
            testPattern(), QString::fromLatin1(builtInRoute), GstSourceBins::testPattern(), error);
    const CameraListing::Entry* entry = monitor->listing.preferred(moniker);
    if (!entry) {
        if (error)
            *error = QStringLiteral("The camera “%1” is not connected.").arg(moniker.displayName);
        return nullptr;
    }
    auto* device = static_cast<GstDevice*>(const_cast<void*>(entry->token));
    return GstCaptureDevice::open(entry->moniker, entry->route, GstSourceBins::forDevice(device), error);
}

std::unique_ptr<CaptureSession> GstCaptureDevices::createSession()
{
    return std::make_unique<GstCaptureSession>();
}

void GstCaptureDevices::Monitor::deviceAdded(GstHandle<GstDevice> device)
{
    if (listing.entryFor(device.get()))
        return;
    const CameraListing::Entry entry { device.get(), monikerFor(device.get()), ::routeOf(device.get()) };
    Log::verbose(QStringLiteral("GstCaptureDevices: deviceAdded: %1 (%2)")
                     .arg(entry.moniker.displayName, entry.moniker.kind));
    devices.push_back(std::move(device));
    post(listing.add(entry));
}

void GstCaptureDevices::Monitor::deviceRemoved(GstDevice* device)
{
    const CameraListing::Entry* entry = listing.entryFor(device);
    if (!entry)
        return;
    Log::verbose(QStringLiteral("GstCaptureDevices: deviceRemoved: %1").arg(entry->moniker.displayName));
    const bool throughPipeWire = entry->route == QLatin1String(CaptureDevices::pipeWireRoute);
    const std::vector<CameraListing::Event> events = listing.remove(device);
    // Posted before the device is dropped: nothing may still open it.
    post(events);
    const auto held = std::find_if(devices.begin(), devices.end(),
        [&](const GstHandle<GstDevice>& known) { return known.get() == device; });
    // A removed PipeWire device is let go only with the list: letting it go
    // at once corrupted the provider's heap at times (0.3.65).
    if (throughPipeWire)
        retired.push_back(std::move(*held));
    devices.erase(held);
}

void GstCaptureDevices::Monitor::post(const std::vector<CameraListing::Event>& events)
{
    for (const CameraListing::Event& event : events) {
        const char* name
            = event.connected ? Keys::CAPTURE_DEVICE_CONNECTED : Keys::CAPTURE_DEVICE_DISCONNECTED;
        owner.bus.post(QString::fromLatin1(name), QVariant::fromValue(event.moniker),
            static_cast<const CaptureDevices*>(&owner));
    }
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
