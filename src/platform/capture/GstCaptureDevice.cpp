/*
 * Opens a camera by taking its source bin to READY, and returns the bin to NULL on close() or
 * destruction. Everything that can fail happens in the static open(), before an object exists, so
 * a caller gets either a device with an opened bin or null and a reason.
 */
#include "platform/capture/GstCaptureDevice.h"

namespace {
// Takes the first error off the bus, discarding other messages before it; the fixed text covers an
// element that failed without posting one.
QString firstError(GstBus* bus)
{
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    if (!message)
        return QStringLiteral("the camera did not start");
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    gst_message_unref(message);
    return text;
}
} // namespace

std::unique_ptr<GstCaptureDevice> GstCaptureDevice::open(
    const DeviceMoniker& moniker, const QString& route, GstElement* source, QString* error)
{
    if (!source) {
        if (error)
            *error = QStringLiteral("The camera “%1” could not be opened: it offers no video source.")
                         .arg(moniker.displayName);
        return nullptr;
    }
    // Turns the floating reference into one the handle owns, so every return below releases the
    // bin.
    GstHandle<GstElement> bin(GST_ELEMENT(gst_object_ref_sink(source)));
    // A private bus catches the reason when the camera refuses to open.
    GstHandle<GstBus> bus(gst_bus_new());
    gst_element_set_bus(bin.get(), bus.get());
    const GstStateChangeReturn result = gst_element_set_state(bin.get(), GST_STATE_READY);
    // Messages already posted stay on the private bus, so firstError can still read them.
    gst_element_set_bus(bin.get(), nullptr);
    if (result == GST_STATE_CHANGE_FAILURE) {
        const QString reason = firstError(bus.get());
        // GStreamer wants an element in NULL before its last reference goes, even after a failed
        // state change.
        gst_element_set_state(bin.get(), GST_STATE_NULL);
        if (error)
            *error
                = QStringLiteral("The camera “%1” could not be opened: %2").arg(moniker.displayName, reason);
        return nullptr;
    }
    return std::unique_ptr<GstCaptureDevice>(new GstCaptureDevice(moniker, route, std::move(bin)));
}

GstCaptureDevice::GstCaptureDevice(DeviceMoniker moniker, QString route, GstHandle<GstElement> bin)
    : identity(std::move(moniker))
    , way(std::move(route))
    , bin(std::move(bin))
{
}

GstCaptureDevice::~GstCaptureDevice()
{
    close();
}

void GstCaptureDevice::close()
{
    // The handle is empty after the first close, so the destructor's call does nothing after an
    // explicit one.
    if (!bin)
        return;
    gst_element_set_state(bin.get(), GST_STATE_NULL);
    bin.reset();
}
