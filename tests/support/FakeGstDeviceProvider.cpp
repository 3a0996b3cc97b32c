/*
 * Plays cameras inside GStreamer: a static plugin registers a device provider, plug() adds a
 * device to it, and an element asked of that device is a live videotestsrc with a probe on its
 * source pad. What a test did to a camera sits in one map keyed by device pointer, under
 * conditionMutex because the probe reads it on streaming threads. Weak references take elements
 * and devices out of the map as they die.
 */
#include "FakeGstDeviceProvider.h"

#include "platform/capture/GstHandles.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {
constexpr const char* providerName = "zelvanorfakecameras";

// GObject casts an instance to its parent by address, so the parent struct must be the first
// member. The state of a camera is kept in `conditions` instead.
struct FakeCamera {
    GstDevice parent;
};
struct FakeCameraClass {
    GstDeviceClass parentClass;
};
struct FakeProvider {
    GstDeviceProvider parent;
};
struct FakeProviderClass {
    GstDeviceProviderClass parentClass;
};

// What a test did to a camera, read on the streaming threads as well.
struct CameraCondition {
    bool broken = false;
    bool silent = false; // open, no error, no frames
    // Requests still to be refused; createCameraElement() counts it down.
    int refusedOpens = 0;
    // Further elements that will come up silent, counted down one per element.
    int silentOpens = 0;
    // Goes up on each request for an element, refused ones included.
    int made = 0;
    std::vector<GstElement*> elements; // alive, not owned
};
std::mutex conditionMutex;
// Entries appear on first use and go in forgetDevice(), so a later device at the same address does
// not inherit old state.
std::map<const GstDevice*, CameraCondition> conditions;

bool deliversNothing(const GstDevice* device)
{
    std::lock_guard<std::mutex> lock(conditionMutex);
    // A lookup by find() adds no entry, unlike operator[], for a device that has none.
    const auto found = conditions.find(device);
    return found != conditions.end() && (found->second.broken || found->second.silent);
}

// Runs while the element is being disposed, so the pointer is only compared, never used as an
// element.
void forgetElement(gpointer device, GObject* element)
{
    std::lock_guard<std::mutex> lock(conditionMutex);
    auto found = conditions.find(static_cast<const GstDevice*>(device));
    if (found == conditions.end())
        return;
    auto& elements = found->second.elements;
    elements.erase(std::remove(elements.begin(), elements.end(), reinterpret_cast<GstElement*>(element)),
        elements.end());
}

void forgetDevice(gpointer, GObject* device)
{
    std::lock_guard<std::mutex> lock(conditionMutex);
    conditions.erase(reinterpret_cast<const GstDevice*>(device));
}

// A broken or silenced camera delivers nothing more.
GstPadProbeReturn dropWhenBroken(GstPad*, GstPadProbeInfo*, gpointer device)
{
    return deliversNothing(static_cast<const GstDevice*>(device)) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// As a camera's source does when its device node goes away under it.
void failElements(GstDevice* device, const char* text)
{
    // The errors are posted from a referenced copy of the list, outside the lock. Dropping a last
    // reference below runs forgetElement(), which takes the same mutex and would deadlock if it
    // were still held here.
    std::vector<GstElement*> elements;
    {
        std::lock_guard<std::mutex> lock(conditionMutex);
        auto& condition = conditions[device];
        // Set before the errors go out, so the probe already drops frames when a listener learns
        // of the failure.
        condition.broken = true;
        for (GstElement* element : condition.elements)
            elements.push_back(GST_ELEMENT(gst_object_ref(element)));
    }
    for (GstElement* element : elements) {
        GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, text);
        gst_element_post_message(element, gst_message_new_error(GST_OBJECT(element), error, "fake camera"));
        // The message holds its own copy of the error.
        g_error_free(error);
        gst_object_unref(element);
    }
}

GType registerType(
    GType parent, const char* name, guint classSize, GClassInitFunc classInit, guint instanceSize)
{
    GTypeInfo info {};
    info.class_size = classSize;
    info.class_init = classInit;
    info.instance_size = instanceSize;
    return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

// The raw modes among a camera's listed ones; null when it lists no sizes.
GstCaps* rawModes(GstDevice* device)
{
    GstCapsHandle listed(gst_device_get_caps(device));
    GstCaps* raw = gst_caps_new_empty();
    for (guint i = 0; listed && i < gst_caps_get_size(listed.get()); ++i) {
        const GstStructure* mode = gst_caps_get_structure(listed.get(), i);
        // For example "video/x-raw,width=640; image/jpeg,width=640" keeps only the first mode,
        // while the plain "video/x-raw" that plug() uses by default has no width and gives null.
        if (gst_structure_has_name(mode, "video/x-raw") && gst_structure_has_field(mode, "width"))
            gst_caps_append_structure(raw, gst_structure_copy(mode));
    }
    if (gst_caps_is_empty(raw)) {
        gst_caps_unref(raw);
        return nullptr;
    }
    return raw;
}

// A camera that lists its modes delivers only those (its raw ones), as a
// real one does; else whatever is asked of it.
GstElement* restrictToModes(GstElement* source, GstDevice* device, const gchar* name)
{
    // Puts the source and a capsfilter into a bin that stands in for the source. The list in
    // `conditions` still holds the inner videotestsrc, whose messages travel up through the bin.
    GstCapsHandle modes(rawModes(device));
    if (!modes)
        return source;
    GstElement* bin = gst_bin_new(name);
    GstElement* filter = gst_element_factory_make("capsfilter", "modes");
    g_object_set(filter, "caps", modes.get(), nullptr);
    gst_bin_add_many(GST_BIN(bin), source, filter, nullptr);
    gst_element_link(source, filter);
    GstHandle<GstPad> pad(gst_element_get_static_pad(filter, "src"));
    // The ghost pad gives the bin a "src" pad of its own, so callers link it just as they would
    // the bare source.
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad.get()));
    return bin;
}

GstElement* createCameraElement(GstDevice* device, const gchar* name)
{
    {
        std::lock_guard<std::mutex> lock(conditionMutex);
        auto& condition = conditions[device];
        ++condition.made;
        // After breakStream(device, 2) the next two requests return null here and the third gets a
        // working element.
        if (condition.refusedOpens > 0) {
            --condition.refusedOpens;
            return nullptr;
        }
        // The flags belong to the camera, not to one element, so a new open resets them for all
        // its elements. After silence(device, 1) the next element is silent too, and the one after
        // it delivers frames again.
        condition.broken = false;
        condition.silent = condition.silentOpens > 0;
        if (condition.silent)
            --condition.silentOpens;
    }
    GstElement* source = gst_element_factory_make("videotestsrc", name);
    if (!source)
        return nullptr;
    // A live source paces its frames by the clock and delivers none while paused, as a camera
    // does.
    g_object_set(source, "is-live", TRUE, "pattern", 18 /* ball */, nullptr);
    GstHandle<GstPad> pad(gst_element_get_static_pad(source, "src"));
    // The probe gets a bare device pointer; the reference attached to the element below keeps it
    // valid.
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, dropWhenBroken, device, nullptr);
    {
        std::lock_guard<std::mutex> lock(conditionMutex);
        conditions[device].elements.push_back(source);
    }
    g_object_weak_ref(G_OBJECT(source), forgetElement, device);
    // The element keeps its camera alive, as the probe and the list refer to it.
    g_object_set_data_full(
        G_OBJECT(source), "zelvanor-fake-camera", gst_object_ref(device), gst_object_unref);
    return restrictToModes(source, device, name);
}

void fakeCameraClassInit(gpointer klass, gpointer)
{
    GST_DEVICE_CLASS(klass)->create_element = createCameraElement;
}

GType fakeCameraType()
{
    // A type name can be registered only once per process, which the function-local static
    // ensures.
    static const GType type = registerType(GST_TYPE_DEVICE, "ZelvanorFakeCamera", sizeof(FakeCameraClass),
        fakeCameraClassInit, sizeof(FakeCamera));
    return type;
}

// Started by the device monitor; cameras come and go through plug()/unplug().
gboolean startProvider(GstDeviceProvider*)
{
    return TRUE;
}
void stopProvider(GstDeviceProvider*) { }

void fakeProviderClassInit(gpointer klass, gpointer)
{
    auto* providerClass = GST_DEVICE_PROVIDER_CLASS(klass);
    providerClass->start = startProvider;
    providerClass->stop = stopProvider;
    gst_device_provider_class_set_static_metadata(
        providerClass, "Fake cameras", "Video/Source", "Cameras that tests plug and unplug", "Zelvanor");
}

GType fakeProviderType()
{
    static const GType type = registerType(GST_TYPE_DEVICE_PROVIDER, "ZelvanorFakeProvider",
        sizeof(FakeProviderClass), fakeProviderClassInit, sizeof(FakeProvider));
    return type;
}

gboolean pluginInit(GstPlugin* plugin)
{
    // The device monitor passes over providers of rank none, so the rank must be above that.
    return gst_device_provider_register(plugin, providerName, GST_RANK_PRIMARY, fakeProviderType());
}
} // namespace

void FakeGstDeviceProvider::registerOnce()
{
    static bool registered = false;
    if (registered)
        return;
    ensureGstInitialised();
    // GStreamer must be initialised before this call. The flag keeps the result, so a failed
    // registration is tried again next time.
    registered = gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "zelvanorfake",
        "Fake cameras for tests", pluginInit, "1.0", "LGPL", "zelvanor-tests", "zelvanor",
        "https://zelvanor.example/");
}

GstDevice* FakeGstDeviceProvider::plug(
    const QString& displayName, const QString& serial, bool muxed, const char* caps)
{
    registerOnce();
    // Explicit `caps` win over `muxed`, which then has no effect.
    const char* offered = caps ? caps : muxed ? "video/mpegts, systemstream=(boolean)true" : "video/x-raw";
    GstCapsHandle deviceCaps(gst_caps_from_string(offered));
    GstStructure* properties = gst_structure_new(
        "fake-camera", "device.serial", G_TYPE_STRING, serial.toUtf8().constData(), nullptr);
    auto* device = GST_DEVICE(g_object_new(fakeCameraType(), "display-name", displayName.toUtf8().constData(),
        "device-class", "Video/Source", "caps", deviceCaps.get(), "properties", properties, nullptr));
    // The device took a copy of the properties, so this one is freed here.
    gst_structure_free(properties);
    g_object_weak_ref(G_OBJECT(device), forgetDevice, nullptr);
    // The caller's reference; the provider takes over the floating one.
    gst_object_ref(device);
    // The factory hands out the same provider instance each time, so unplug() removes the device
    // from the one that plug() added it to.
    GstHandle<GstDeviceProvider> provider(gst_device_provider_factory_get_by_name(providerName));
    gst_device_provider_device_add(provider.get(), device);
    return device;
}

void FakeGstDeviceProvider::unplug(GstDevice* device)
{
    // The errors come before the removal event. The caller's reference is dropped last, since both
    // earlier steps still use the device.
    failElements(device, "Could not read from resource.");
    GstHandle<GstDeviceProvider> provider(gst_device_provider_factory_get_by_name(providerName));
    gst_device_provider_device_remove(provider.get(), device);
    gst_object_unref(device);
}

void FakeGstDeviceProvider::breakStream(GstDevice* device, int refusedOpens)
{
    {
        std::lock_guard<std::mutex> lock(conditionMutex);
        // Set before the failure is posted, so a client that reopens as soon as it sees the error
        // is already refused.
        conditions[device].refusedOpens = refusedOpens;
    }
    failElements(device, "Device is busy.");
}

void FakeGstDeviceProvider::silence(GstDevice* device, int silentOpens)
{
    std::lock_guard<std::mutex> lock(conditionMutex);
    auto& condition = conditions[device];
    // Takes effect on running elements at their next buffer, through the probe; nothing is posted
    // on the bus.
    condition.silent = true;
    condition.silentOpens = silentOpens;
}

int FakeGstDeviceProvider::elementsMade(GstDevice* device)
{
    std::lock_guard<std::mutex> lock(conditionMutex);
    return conditions[device].made;
}

int FakeGstDeviceProvider::elementsOpen(GstDevice* device)
{
    std::lock_guard<std::mutex> lock(conditionMutex);
    const auto& elements = conditions[device].elements;
    return static_cast<int>(std::count_if(elements.begin(), elements.end(), [](GstElement* element) {
        GstState state = GST_STATE_NULL;
        // The zero timeout reads the current state without waiting for a change under way. READY
        // already counts as open.
        gst_element_get_state(element, &state, nullptr, 0);
        return state > GST_STATE_NULL;
    }));
}
