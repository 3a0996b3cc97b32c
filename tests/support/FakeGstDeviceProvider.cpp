#include "FakeGstDeviceProvider.h"

#include "platform/capture/GstHandles.h"

namespace {
constexpr const char* providerName = "zelvanorfakecameras";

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

GType registerType(GType parent, const char* name, guint classSize, GClassInitFunc classInit, guint instanceSize)
{
    GTypeInfo info {};
    info.class_size = classSize;
    info.class_init = classInit;
    info.instance_size = instanceSize;
    return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

GstElement* createCameraElement(GstDevice*, const gchar* name)
{
    GstElement* source = gst_element_factory_make("videotestsrc", name);
    if (source)
        g_object_set(source, "is-live", TRUE, "pattern", 18 /* ball */, nullptr);
    return source;
}

void fakeCameraClassInit(gpointer klass, gpointer)
{
    GST_DEVICE_CLASS(klass)->create_element = createCameraElement;
}

GType fakeCameraType()
{
    static const GType type = registerType(GST_TYPE_DEVICE, "ZelvanorFakeCamera", sizeof(FakeCameraClass),
                                           fakeCameraClassInit, sizeof(FakeCamera));
    return type;
}

// Started by the device monitor; cameras come and go through plug()/unplug().
gboolean startProvider(GstDeviceProvider*) { return TRUE; }
void stopProvider(GstDeviceProvider*) { }

void fakeProviderClassInit(gpointer klass, gpointer)
{
    auto* providerClass = GST_DEVICE_PROVIDER_CLASS(klass);
    providerClass->start = startProvider;
    providerClass->stop = stopProvider;
    gst_device_provider_class_set_static_metadata(providerClass, "Fake cameras", "Video/Source",
                                                  "Cameras that tests plug and unplug", "Zelvanor");
}

GType fakeProviderType()
{
    static const GType type = registerType(GST_TYPE_DEVICE_PROVIDER, "ZelvanorFakeProvider",
                                           sizeof(FakeProviderClass), fakeProviderClassInit, sizeof(FakeProvider));
    return type;
}

gboolean pluginInit(GstPlugin* plugin)
{
    return gst_device_provider_register(plugin, providerName, GST_RANK_PRIMARY, fakeProviderType());
}
} // namespace

void FakeGstDeviceProvider::registerOnce()
{
    static bool registered = false;
    if (registered)
        return;
    ensureGstInitialised();
    registered = gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "zelvanorfake",
                                            "Fake cameras for tests", pluginInit, "1.0", "LGPL", "zelvanor-tests",
                                            "zelvanor", "https://zelvanor.example/");
}

GstDevice* FakeGstDeviceProvider::plug(const QString& displayName, const QString& serial, bool muxed)
{
    registerOnce();
    GstCapsHandle caps(gst_caps_from_string(muxed ? "video/mpegts, systemstream=(boolean)true" : "video/x-raw"));
    GstStructure* properties
        = gst_structure_new("fake-camera", "device.serial", G_TYPE_STRING, serial.toUtf8().constData(), nullptr);
    auto* device = GST_DEVICE(g_object_new(fakeCameraType(), "display-name", displayName.toUtf8().constData(),
                                           "device-class", "Video/Source", "caps", caps.get(), "properties",
                                           properties, nullptr));
    gst_structure_free(properties);
    // The caller's reference; the provider takes over the floating one.
    gst_object_ref(device);
    GstHandle<GstDeviceProvider> provider(gst_device_provider_factory_get_by_name(providerName));
    gst_device_provider_device_add(provider.get(), device);
    return device;
}

void FakeGstDeviceProvider::unplug(GstDevice* device)
{
    GstHandle<GstDeviceProvider> provider(gst_device_provider_factory_get_by_name(providerName));
    gst_device_provider_device_remove(provider.get(), device);
    gst_object_unref(device);
}
