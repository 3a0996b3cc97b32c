#include "platform/capture/GstSourceBins.h"

#include "platform/capture/GstCameraModes.h"
#include "platform/capture/GstHandles.h"
#include "platform/capture/PatternClock.h"

#include <algorithm>
#include <ctime>
#include <memory>

namespace {
// The pattern's own format, so no conversion or scaling is needed downstream.
constexpr const char* testPatternCaps
    = "video/x-raw,format=BGRA,width=320,height=240,framerate=30/1,pixel-aspect-ratio=1/1";
constexpr int testPatternRate = 30;
constexpr int testPatternWidth = 320;
constexpr int testPatternHeight = 240;
constexpr int testPatternStride = testPatternWidth * 4;

GstElement* makeElement(const char* factory, const char* name)
{
    return gst_element_factory_make(factory, name);
}

// The time of day on the pattern, laid over each frame where the pattern
// hands it on (frames the station does not want are dropped before that).
GstPadProbeReturn drawTimeOfDay(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    // The pattern's own buffer, written in place; a copy only if it is shared.
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map {};
    if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        if (map.size >= std::size_t(testPatternStride) * testPatternHeight)
            static_cast<PatternClock*>(data)->drawOn(
                map.data, testPatternWidth, testPatternHeight, testPatternStride, std::time(nullptr));
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void addClock(GstElement* last)
{
    GstHandle<GstPad> pad(gst_element_get_static_pad(last, "src"));
    auto clock = std::make_unique<PatternClock>();
    // The probe owns the clock from here on.
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, drawTimeOfDay, clock.release(),
        [](gpointer data) { delete static_cast<PatternClock*>(data); });
}

void exposeSource(GstElement* bin, GstElement* last)
{
    GstHandle<GstPad> pad(gst_element_get_static_pad(last, "src"));
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad.get()));
}

bool isVideoPad(GstPad* pad)
{
    GstCapsHandle caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    if (!caps || gst_caps_is_empty(caps.get()))
        return false;
    const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
    return g_str_has_prefix(name, "video/");
}

// A capsfilter asking the camera for `mode`.
GstElement* modeFilter(const GstCaps* mode)
{
    GstElement* filter = makeElement("capsfilter", "mode");
    if (filter)
        g_object_set(filter, "caps", mode, nullptr);
    return filter;
}

bool allNamed(const GstCaps* caps, const char* name)
{
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return false;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        if (!gst_structure_has_name(gst_caps_get_structure(caps, i), name))
            return false;
    }
    return true;
}

bool isPipeWire(GstElement* source)
{
    GstElementFactory* factory = gst_element_get_factory(source);
    return factory && g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "pipewiresrc");
}

// A PipeWire stream that may take anything is not taken for a video stream,
// and is linked to no camera node: it is told it takes video.
GstElement* videoFilter()
{
    GstElement* filter = makeElement("capsfilter", "mode");
    GstCapsHandle video(gst_caps_from_string("video/x-raw; image/jpeg"));
    if (filter)
        g_object_set(filter, "caps", video.get(), nullptr);
    return filter;
}

// decodebin names its pads only once it knows the stream; the first video
// pad becomes the bin's output (audio of a multiplexed camera stays unlinked).
void onDecodedPad(GstElement*, GstPad* pad, gpointer ghost)
{
    auto* output = GST_GHOST_PAD(ghost);
    GstHandle<GstPad> target(gst_ghost_pad_get_target(output));
    if (!target && isVideoPad(pad))
        gst_ghost_pad_set_target(output, pad);
}
} // namespace

GstElement* GstSourceBins::testPattern()
{
    GstElement* bin = gst_bin_new("test-pattern");
    GstElement* source = makeElement("videotestsrc", "pattern");
    GstElement* filter = makeElement("capsfilter", "format");
    if (!source || !filter) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    g_object_set(source, "is-live", TRUE, "pattern", 0 /* SMPTE bars */, "horizontal-speed", 1, nullptr);
    GstCapsHandle caps(gst_caps_from_string(testPatternCaps));
    g_object_set(filter, "caps", caps.get(), nullptr);
    gst_bin_add_many(GST_BIN(bin), source, filter, nullptr);
    gst_element_link(source, filter);
    addClock(filter);
    exposeSource(bin, filter);
    return bin;
}

GstElement* GstSourceBins::forDevice(GstDevice* device)
{
    GstElement* source = gst_device_create_element(device, "source");
    if (!source)
        return nullptr;
    GstElement* bin = gst_bin_new("camera");
    gst_bin_add(GST_BIN(bin), source);
    GstElement* last = source;
    GstCapsHandle offered(gst_device_get_caps(device));
    GstCapsHandle chosen(GstCameraModes::choose(offered.get()));
    GstElement* mode = chosen ? modeFilter(chosen.get()) : nullptr;
    const bool pipeWire = isPipeWire(source);
    if (pipeWire) {
        // Frames copied out of PipeWire's own buffers: none of them is still
        // downstream when the stream of a lost node is torn down (which
        // corrupts the heap at times otherwise).
        g_object_set(source, "always-copy", TRUE, nullptr);
        if (!mode)
            mode = videoFilter();
    }
    if (mode) {
        gst_bin_add(GST_BIN(bin), mode);
        gst_element_link(source, mode);
        last = mode;
    }
    // Only a stream that is not raw video goes through decodebin: in a live
    // pipeline it now and then loses its state change under load, and the
    // pipeline then waits for good for a preroll a live camera never gives.
    // (A PipeWire node that lists no mode may send JPEG as well.)
    const bool raw = chosen ? allNamed(chosen.get(), "video/x-raw")
                            : !pipeWire && allNamed(offered.get(), "video/x-raw");
    if (raw) {
        exposeSource(bin, last);
        return bin;
    }
    GstElement* decode = makeElement("decodebin", "decode");
    if (!decode) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    gst_bin_add(GST_BIN(bin), decode);
    gst_element_link(last, decode);
    GstPad* output = gst_ghost_pad_new_no_target("src", GST_PAD_SRC);
    gst_element_add_pad(bin, output);
    g_signal_connect(decode, "pad-added", G_CALLBACK(onDecodedPad), output);
    return bin;
}

void GstSourceBins::limitRate(GstElement* bin, std::chrono::milliseconds gap)
{
    if (!GST_IS_BIN(bin) || g_strcmp0(GST_OBJECT_NAME(bin), "test-pattern") != 0)
        return;
    GstHandle<GstElement> filter(gst_bin_get_by_name(GST_BIN(bin), "format"));
    if (!filter)
        return;
    // Whole frames a second, never fewer than one every `gap`.
    const int rate = gap.count() > 0
        ? std::max(1, std::min<int>(testPatternRate, static_cast<int>((999 + gap.count()) / gap.count())))
        : testPatternRate;
    GstCapsHandle caps(gst_caps_from_string(testPatternCaps));
    gst_caps_set_simple(caps.get(), "framerate", GST_TYPE_FRACTION, rate, 1, nullptr);
    GstCaps* current = nullptr;
    g_object_get(filter.get(), "caps", &current, nullptr);
    const GstCapsHandle held(current);
    // The same caps again would still make the pattern negotiate anew.
    if (!held || !gst_caps_is_equal(held.get(), caps.get()))
        g_object_set(filter.get(), "caps", caps.get(), nullptr);
}
