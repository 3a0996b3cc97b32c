/*
 * Runs one camera through a pipeline that scales and converts its pictures to small BGRA frames
 * and hands them to the preview and frame handlers. addInput links the camera's bin ahead of the
 * scaler; starting and stopping move the whole pipeline between PLAYING and NULL. Pad probes ask
 * one shared gate which frames to drop, either at the camera's source or just before the scaler.
 * Errors and the end of the stream reach the bus handler on whichever thread posts them, and are
 * queued to the main thread with the number of their run.
 */
#include "platform/capture/GstCaptureSession.h"

#include "platform/Log.h"
#include "platform/capture/GstCaptureDevice.h"
#include "platform/capture/GstSourceBins.h"

namespace {
constexpr const char* frameCaps = "video/x-raw,format=BGRA,width=320,height=240,pixel-aspect-ratio=1/1";

// Keeps a sample's buffer mapped for as long as a frame points into it.
struct MappedSample {
    // This reference is owned; the buffer belongs to the sample and lives no longer than it does.
    GstSample* sample = nullptr;
    GstBuffer* buffer = nullptr;
    GstMapInfo map {};
    bool mapped = false;

    explicit MappedSample(GstSample* taken)
        : sample(taken)
        , buffer(gst_sample_get_buffer(taken))
    {
        // Stays false when there is no buffer or it cannot be mapped; deliver checks this before
        // it touches the map.
        mapped = buffer && gst_buffer_map(buffer, &map, GST_MAP_READ);
    }
    ~MappedSample()
    {
        // Unmapped first, since releasing the sample may free the buffer.
        if (mapped)
            gst_buffer_unmap(buffer, &map);
        gst_sample_unref(sample);
    }
    // A copy would unmap the buffer and release the sample a second time.
    MappedSample(const MappedSample&) = delete;
    MappedSample& operator=(const MappedSample&) = delete;
};

// Raw pictures and JPEGs can be dropped one by one; a compressed stream's
// frames depend on those before them, so they are dropped once decoded.
bool framesStandAlone(GstCaps* caps)
{
    // Caps that settle nothing count as dependent frames, which leaves the dropping to the probe
    // before the scaler.
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return false;
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    return gst_structure_has_name(structure, "video/x-raw")
        || gst_structure_has_name(structure, "image/jpeg");
}

// The pipeline takes the element's floating reference, so the returned pointer is only borrowed
// from it; null when the factory is not installed.
GstElement* addElement(GstElement* pipeline, const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element)
        gst_bin_add(GST_BIN(pipeline), element);
    return element;
}
} // namespace

GstCaptureSession::GstCaptureSession()
    : pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("capture"))))
{
    ensureGstInitialised();
    // Scaled in the camera's own format first, so the conversion to BGRA
    // works on the small picture.
    head = addElement(pipeline.get(), "videoscale");
    GstElement* convert = addElement(pipeline.get(), "videoconvert");
    sink = addElement(pipeline.get(), "appsink");
    GstCapsHandle caps(gst_caps_from_string(frameCaps));
    // With one buffer and dropping on, slow handlers get the newest picture instead of a growing
    // queue. Without sync a picture is handed on when it arrives, not when its time stamp falls
    // due. Keeping no last sample lets its buffer go back once the frames using it are gone.
    g_object_set(sink, "caps", caps.get(), "max-buffers", 1, "drop", TRUE, "sync", FALSE, "emit-signals",
        FALSE, "enable-last-sample", FALSE, nullptr);
    gst_element_link_many(head, convert, sink, nullptr);
    GstHandle<GstPad> scalerInput(gst_element_get_static_pad(head, "sink"));
    gst_pad_add_probe(
        scalerInput.get(), GST_PAD_PROBE_TYPE_BUFFER, &GstCaptureSession::beforeScaler, this, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = &GstCaptureSession::onNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    GstHandle<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
    gst_bus_set_sync_handler(bus.get(), &GstCaptureSession::onBusMessage, this, nullptr);
}

GstCaptureSession::~GstCaptureSession()
{
    // Going to NULL joins the streaming threads; only then the hooks go.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    // Takes out the source probes, which carry `this`, and gives the bin back while the pipeline
    // still exists.
    removeInput();
    GstHandle<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    if (cachedCaps)
        gst_caps_unref(cachedCaps);
}

bool GstCaptureSession::addInput(CaptureDevice& device, QString* error)
{
    // Only a GStreamer camera has a bin to link; any other kind gives null here and is refused as
    // not open.
    auto* camera = dynamic_cast<GstCaptureDevice*>(&device);
    if (input || !camera || !camera->element()) {
        if (error)
            *error = input ? QStringLiteral("The capture session already has a camera.")
                           : QStringLiteral("The camera “%1” is not open.").arg(device.moniker().displayName);
        return false;
    }
    GstElement* bin = camera->element();
    // The device's reference is not floating: the bin takes a reference of
    // its own, which gst_bin_remove drops again.
    gst_bin_add(GST_BIN(pipeline.get()), bin);
    if (!gst_element_link(bin, head)) {
        gst_bin_remove(GST_BIN(pipeline.get()), bin);
        if (error)
            *error = QStringLiteral("The camera “%1” delivers no picture the station can use.")
                         .arg(device.moniker().displayName);
        return false;
    }
    input = bin;
    probeSources(bin);
    // A pacing set while there was no input reached only the gate, so it is applied to the new
    // source here.
    GstSourceBins::limitRate(bin, gate.pacingGap());
    return true;
}

void GstCaptureSession::removeInput()
{
    if (!input)
        return;
    // Must come first: once the pipeline is in NULL, no streaming thread is inside the probes or
    // the pads being unlinked.
    stopRunning();
    unprobeSources();
    gst_element_unlink(input, head);
    // The pipeline's reference goes; the device keeps its own.
    gst_bin_remove(GST_BIN(pipeline.get()), input);
    input = nullptr;
}

void GstCaptureSession::startRunning()
{
    if (running || !input)
        return;
    // Sets this run apart from earlier ones: a failure queued in run 3 is ignored by streamFailed
    // once run 4 has begun.
    ++runNumber;
    // Stays true even when the state change fails, because streamFailed ignores a session that is
    // not running.
    running = true;
    // No streaming thread runs yet.
    gate.restart();
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
        return;
    if (!failureHandler)
        Log::error(QStringLiteral("GstCaptureSession: startRunning: The camera did not start."));
    // The owner hears of it even when the camera posts no error of its own.
    const unsigned run = runNumber;
    // The camera's own error may be queued as well. Whichever call runs first stops the run, and
    // the other then does nothing, so the owner is told once.
    QMetaObject::invokeMethod(
        this, [this, run] { streamFailed(run, QStringLiteral("the camera did not start")); },
        Qt::QueuedConnection);
}

void GstCaptureSession::stopRunning()
{
    // Makes streamFailed ignore any failure of this run that is still queued.
    running = false;
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
}

void GstCaptureSession::setFrameHandler(FrameHandler handler)
{
    // deliver holds this mutex while it calls the handlers, so getting it means the old handler
    // has returned. A handler must not call a setter itself: the mutex is not recursive, and it
    // would wait for itself.
    std::lock_guard<std::mutex> lock(handlerMutex);
    frameHandler = std::move(handler);
}

void GstCaptureSession::setPreviewHandler(FrameHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex);
    previewHandler = std::move(handler);
}

void GstCaptureSession::setFramePacing(std::chrono::milliseconds gap)
{
    gate.setPacing(gap);
    // A source that makes its pictures itself makes only those wanted.
    if (input)
        GstSourceBins::limitRate(input, gap);
}

void GstCaptureSession::probeSources(GstElement* bin)
{
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        // A bin that contains a source carries the source flag too, so bins are passed over and
        // the element inside is probed.
        if (!GST_IS_BIN(element) && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE)) {
            if (GstPad* pad = gst_element_get_static_pad(element, "src")) {
                // Events are watched along with buffers because the caps event comes ahead of the
                // buffers it describes and decides whether this probe does the dropping.
                const gulong id = gst_pad_add_probe(pad,
                    static_cast<GstPadProbeType>(
                        GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                    &GstCaptureSession::atSource, this, nullptr);
                // The handle takes over the pad's reference and keeps the pad valid until
                // unprobeSources removes the probe by its id.
                sourceProbes.emplace_back(GstHandle<GstPad>(pad), id);
            }
        }
        // Releases the element held by the value, so that the next step can fill it again.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
}

void GstCaptureSession::unprobeSources()
{
    for (const auto& [pad, id] : sourceProbes)
        gst_pad_remove_probe(pad.get(), id);
    sourceProbes.clear();
    // The next camera is gated before the scaler until its own caps say otherwise.
    gatedAtSource = false;
}

GstPadProbeReturn GstCaptureSession::atSource(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* session = static_cast<GstCaptureSession*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            session->gatedAtSource = framesStandAlone(caps);
        }
        return GST_PAD_PROBE_OK;
    }
    if (!session->gatedAtSource)
        return GST_PAD_PROBE_OK;
    return session->wanted(GST_PAD_PROBE_INFO_BUFFER(info)) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

GstPadProbeReturn GstCaptureSession::beforeScaler(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* session = static_cast<GstCaptureSession*>(self);
    // A frame must be asked about once only. With a gap of 200 ms and an interval of 33 ms the
    // gate wants 168 ms since the last passed frame; the same frame asked about again shows 0 ms
    // and would be dropped.
    if (session->gatedAtSource)
        return GST_PAD_PROBE_OK;
    return session->wanted(GST_PAD_PROBE_INFO_BUFFER(info)) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

bool GstCaptureSession::wanted(GstBuffer* buffer)
{
    if (!buffer)
        return true;
    const GstClockTime stamp = GST_BUFFER_PTS(buffer);
    // Buffers without a time stamp are timed by their arrival, on a clock that never goes back.
    const std::chrono::nanoseconds time = GST_CLOCK_TIME_IS_VALID(stamp)
        ? std::chrono::nanoseconds(stamp)
        : std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    // An unknown duration becomes zero, for which the gate waits the full gap.
    return gate.pass(time, std::chrono::nanoseconds(GST_CLOCK_TIME_IS_VALID(duration) ? duration : 0));
}

GstFlowReturn GstCaptureSession::onNewSample(GstAppSink* appSink, gpointer self)
{
    if (GstSample* sample = gst_app_sink_pull_sample(appSink))
        static_cast<GstCaptureSession*>(self)->deliver(sample);
    // Returned even when deliver could not use the sample, so one bad picture does not end the
    // stream.
    return GST_FLOW_OK;
}

void GstCaptureSession::deliver(GstSample* sample)
{
    // Takes over the sample at once, so the early returns below release it too.
    auto mapped = std::make_shared<MappedSample>(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    if (!mapped->mapped || !caps)
        return;
    // Comparing pointers is enough: the cached caps are held by a reference, so their address
    // cannot be reused for others. Equal caps at another address only cost one more parse.
    if (caps != cachedCaps) {
        if (!gst_video_info_from_caps(&cachedInfo, caps))
            return;
        gst_caps_replace(&cachedCaps, caps);
    }
    auto frame = std::make_shared<Frame>();
    frame->width = GST_VIDEO_INFO_WIDTH(&cachedInfo);
    frame->height = GST_VIDEO_INFO_HEIGHT(&cachedInfo);
    // Taken from the video info; for 320 BGRA pixels it is 1280 bytes.
    frame->stride = GST_VIDEO_INFO_PLANE_STRIDE(&cachedInfo, 0);
    frame->pixels = mapped->map.data;
    if (GST_CLOCK_TIME_IS_VALID(GST_BUFFER_DURATION(mapped->buffer)))
        frame->interval = std::chrono::nanoseconds(GST_BUFFER_DURATION(mapped->buffer));
    // From here the frame alone keeps the buffer mapped, for as long as a handler holds on to it;
    // `mapped` is empty afterwards.
    frame->storage = std::move(mapped);
    std::lock_guard<std::mutex> lock(handlerMutex);
    // Called first with a shared copy, because the last call gives the frame away.
    if (previewHandler)
        previewHandler(frame);
    if (frameHandler)
        frameHandler(std::move(frame));
}

GstBusSyncReply GstCaptureSession::onBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    QString reason;
    const bool failed
        = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        reason = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
        g_clear_error(&error);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        // A live camera has no end: its stream ending is a failure too.
        reason = QStringLiteral("the camera ended its stream");
    }
    // A dropped message is the handler's to release: each one holds its source element.
    gst_message_unref(message);
    // Other messages are dropped as well: nothing reads this bus, so they would pile up on it.
    if (!failed)
        return GST_BUS_DROP;
    auto* session = static_cast<GstCaptureSession*>(self);
    // Read when the message is posted, not when the queued call runs, so that the failure stays
    // tied to its own run.
    const unsigned run = session->runNumber;
    // Queued because stopping the pipeline waits for its streaming threads, and one of them may be
    // running this handler. Qt discards the call if the session is destroyed first.
    QMetaObject::invokeMethod(
        session, [session, run, reason] { session->streamFailed(run, reason); }, Qt::QueuedConnection);
    return GST_BUS_DROP;
}

void GstCaptureSession::streamFailed(unsigned run, const QString& reason)
{
    if (run != runNumber || !running)
        return;
    // Stopped before the owner is told, so that the handler finds the session idle and can start
    // it again.
    stopRunning();
    // An owner that follows failures tells of an outage once, not at every retry.
    if (failureHandler)
        failureHandler(reason);
    else
        Log::error(QStringLiteral("GstCaptureSession: streamFailed: The camera stopped - %1").arg(reason));
}
