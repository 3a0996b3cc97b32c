// Owning handles for GStreamer and GLib objects: std::unique_ptr with the
// matching release function. Any thread.
#pragma once

#include <gst/gst.h>

#include <memory>

struct GstObjectRelease {
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};

template <typename T> using GstHandle = std::unique_ptr<T, GstObjectRelease>;

struct GstCapsRelease {
    void operator()(GstCaps* caps) const
    {
        if (caps)
            gst_caps_unref(caps);
    }
};
using GstCapsHandle = std::unique_ptr<GstCaps, GstCapsRelease>;

struct GFreeRelease {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharHandle = std::unique_ptr<gchar, GFreeRelease>;

// Initialises GStreamer once per process; harmless to call again.
inline void ensureGstInitialised()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}
