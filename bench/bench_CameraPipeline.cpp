// bench-needs: testsupport
// CPU of the capture pipeline for a camera that offers only 1280 x 720 and
// 640 x 480, each in YUY2 and MJPEG (the tests' fake device provider): the
// station's form (the camera asked for its smallest raw mode of at least
// 320 x 240, scaled, then converted to BGRA) against the form before it (no
// mode asked, converted to BGRA at the camera's size, then scaled).
//
//   bench_CameraPipeline [seconds per round] [rounds]      (default 10 s, 3 rounds)
//
// One pipeline runs at a time in this process; its CPU is the process's CPU
// time over the round. The fake camera makes its own pictures, which costs
// what a camera's driver would not: that cost alone (the source at the mode
// each form gets, into a fakesink) is measured too and taken off.
//
// The unseen figure compares three small differences, so its three pipelines
// (the camera alone, the station's form seen and unseen) run at once, each in
// a process of its own started with `--one KIND SECONDS`, over the same
// window: measured one after the other, the machine's load moved the camera's
// own cost between the windows by more than the difference itself.
#include "BenchResult.h"
#include "FakeGstDeviceProvider.h"
#include "RunFor.h"

#include "platform/NotificationBus.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/GstCaptureDevice.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/capture/GstHandles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr const char* cameraModes
    = "video/x-raw, format=YUY2, width=1280, height=720, framerate=30/1; "
      "video/x-raw, format=YUY2, width=640, height=480, framerate=30/1; "
      "image/jpeg, width=1280, height=720, framerate=30/1; image/jpeg, width=640, height=480, framerate=30/1";
constexpr const char* frameCaps = "video/x-raw,format=BGRA,width=320,height=240,pixel-aspect-ratio=1/1";

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Round {
    double cpuPercent = 0;
    double framesPerSecond = 0;
    QString cameraMode; // what the camera was asked for, as negotiated
};

QString negotiated(GstElement* source)
{
    GstHandle<GstPad> pad(gst_element_get_static_pad(source, "src"));
    GstCapsHandle caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
    if (!caps)
        return QStringLiteral("?");
    const GstStructure* mode = gst_caps_get_structure(caps.get(), 0);
    int width = 0;
    int height = 0;
    gst_structure_get_int(mode, "width", &width);
    gst_structure_get_int(mode, "height", &height);
    const char* format = gst_structure_get_string(mode, "format");
    return QStringLiteral("%1 %2 × %3")
        .arg(QString::fromUtf8(format ? format : gst_structure_get_name(mode)))
        .arg(width)
        .arg(height);
}

// Set in a `--one` child: it says "ready" once its pipeline runs and waits
// for a line on its input, so that its siblings measure the same window.
bool waitForTheOthers = false;

// The fake camera draws a moving ball, which costs about 5 % of a core at
// 640 x 480: more than the difference the unseen figure looks for, and it
// moves with the machine's load by about as much. A camera's driver draws
// nothing, so the `--one` children's camera sends black pictures, made
// almost for free; scaling and conversion cost the same whatever the pixels.
void quieten(GstElement* source)
{
    if (!waitForTheOthers || !source)
        return;
    if (!GST_IS_BIN(source)) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "pattern"))
            g_object_set(source, "pattern", 2 /* black */, nullptr);
        return;
    }
    // The fake camera is a bin around its picture maker when it lists modes.
    GstIterator* children = gst_bin_iterate_recurse(GST_BIN(source));
    GValue child = G_VALUE_INIT;
    while (gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
        quieten(GST_ELEMENT(g_value_get_object(&child)));
        g_value_reset(&child);
    }
    g_value_unset(&child);
    gst_iterator_free(children);
}

// The pipeline's CPU over `seconds` after a second of start-up.
Round measure(int seconds, const std::atomic<int>& frames)
{
    runFor(1000);
    if (waitForTheOthers) {
        std::printf("ready\n");
        std::fflush(stdout);
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            std::exit(2);
    }
    const int framesBefore = frames;
    const double before = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(seconds * 1000);
    const double elapsed = clock.elapsed() / 1000.0;
    return Round { (processCpuSeconds() - before) / elapsed * 100, (frames - framesBefore) / elapsed, {} };
}

// The station's own form: the device list, the camera's source bin, the
// session, paced by `pacing` (zero: every frame, as while the preview is seen).
Round stationForm(GstCaptureDevices& devices, const DeviceMoniker& camera, int seconds,
    std::chrono::milliseconds pacing = std::chrono::milliseconds::zero())
{
    QString error;
    auto device = devices.open(camera, &error);
    auto session = devices.createSession();
    std::atomic<int> frames { 0 };
    session->setFrameHandler([&](FramePtr) { ++frames; });
    session->setFramePacing(pacing);
    if (!device || !session->addInput(*device, &error)) {
        std::fprintf(stderr, "cannot open the camera: %s\n", qPrintable(error));
        std::exit(2);
    }
    GstHandle<GstElement> source(gst_bin_get_by_name(
        GST_BIN(static_cast<const GstCaptureDevice*>(device.get())->element()), "source"));
    quieten(source.get());
    session->startRunning();
    Round round = measure(seconds, frames);
    round.cameraMode = source ? negotiated(source.get()) : QStringLiteral("?");
    session->stopRunning();
    session->removeInput();
    device->close();
    return round;
}

GstFlowReturn countSample(GstAppSink* sink, gpointer frames)
{
    if (GstSample* sample = gst_app_sink_pull_sample(sink))
        gst_sample_unref(sample);
    ++*static_cast<std::atomic<int>*>(frames);
    return GST_FLOW_OK;
}

void linkDecoded(GstElement*, GstPad* pad, gpointer convert)
{
    GstHandle<GstPad> sinkPad(gst_element_get_static_pad(GST_ELEMENT(convert), "sink"));
    if (!gst_pad_is_linked(sinkPad.get()))
        gst_pad_link(pad, sinkPad.get());
}

// A pipeline of our own around the camera's element: `build` adds and links
// what follows the source; the frames counted at its end.
Round ownPipeline(GstDevice* camera, int seconds, const std::function<void(GstElement*, GstElement*)>& build)
{
    GstHandle<GstElement> pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("bench"))));
    GstElement* source = gst_device_create_element(camera, "source");
    quieten(source);
    gst_bin_add(GST_BIN(pipeline.get()), source);
    build(pipeline.get(), source);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    std::atomic<int> frames { 0 };
    GstHandle<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    if (GST_IS_APP_SINK(sink.get())) {
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = countSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, &frames, nullptr);
    } else {
        g_object_set(sink.get(), "signal-handoffs", TRUE, nullptr);
        g_signal_connect_swapped(sink.get(), "handoff",
            G_CALLBACK(+[](gpointer counter) { ++*static_cast<std::atomic<int>*>(counter); }), &frames);
    }
    Round round = measure(seconds, frames);
    round.cameraMode = negotiated(source);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return round;
}

GstElement* add(GstElement* pipeline, const char* factory, const char* name = nullptr)
{
    GstElement* element = gst_element_factory_make(factory, name);
    gst_bin_add(GST_BIN(pipeline), element);
    return element;
}

// The form before: source ! decodebin ! videoconvert ! videoscale ! appsink,
// the camera asked for `mode` when one is given (else it picks its own).
std::function<void(GstElement*, GstElement*)> formBefore(const char* mode = nullptr)
{
    return [mode](GstElement* pipeline, GstElement* source) {
        GstElement* decode = add(pipeline, "decodebin");
        GstElement* convert = add(pipeline, "videoconvert");
        GstElement* scale = add(pipeline, "videoscale");
        GstElement* sink = add(pipeline, "appsink", "sink");
        GstCapsHandle caps(gst_caps_from_string(frameCaps));
        g_object_set(sink, "caps", caps.get(), "max-buffers", 1, "drop", TRUE, "sync", FALSE, nullptr);
        GstElement* last = source;
        if (mode) {
            last = add(pipeline, "capsfilter");
            GstCapsHandle modeCaps(gst_caps_from_string(mode));
            g_object_set(last, "caps", modeCaps.get(), nullptr);
            gst_element_link(source, last);
        }
        gst_element_link(last, decode);
        g_signal_connect(decode, "pad-added", G_CALLBACK(linkDecoded), convert);
        gst_element_link_many(convert, scale, sink, nullptr);
    };
}

// The camera alone at one mode, into a fakesink.
std::function<void(GstElement*, GstElement*)> sourceAlone(const char* mode)
{
    return [mode](GstElement* pipeline, GstElement* source) {
        GstElement* filter = add(pipeline, "capsfilter");
        GstCapsHandle caps(gst_caps_from_string(mode));
        g_object_set(filter, "caps", caps.get(), nullptr);
        GstElement* sink = add(pipeline, "fakesink", "sink");
        g_object_set(sink, "sync", FALSE, nullptr);
        gst_element_link_many(source, filter, sink, nullptr);
    };
}
constexpr const char* large = "video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1";
constexpr const char* small = "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1";

// One pipeline of the unseen figure, in a `--one` child: prints its CPU.
int runOne(GstCaptureDevices& devices, const DeviceMoniker& moniker, GstDevice* camera,
    const QByteArray& kind, int seconds)
{
    waitForTheOthers = true;
    Round round;
    if (kind == "alone")
        round = ownPipeline(camera, seconds, sourceAlone(small));
    else if (kind == "seen")
        round = stationForm(devices, moniker, seconds);
    else if (kind == "unseen") // a frame every grab delay
        round = stationForm(devices, moniker, seconds, std::chrono::milliseconds(200));
    else
        return 2;
    std::printf("%.4f %.2f\n", round.cpuPercent, round.framesPerSecond);
    return 0;
}

struct Unseen {
    Round alone;
    Round seen;
    Round unseen;
    bool ok = false;
};

// The camera alone, the station's form seen and unseen, in three processes
// measuring the same window.
Unseen measureUnseenAtOnce(const QString& program, int seconds)
{
    const QList<QByteArray> kinds { "alone", "seen", "unseen" };
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QByteArray& kind : kinds) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        children.back()->start(program, { "--one", QString::fromLatin1(kind), QString::number(seconds) });
    }
    for (auto& child : children) {
        if (!child->waitForReadyRead(30000) || !child->readLine().startsWith("ready"))
            return {};
    }
    for (auto& child : children)
        child->write("go\n");
    std::vector<Round> rounds;
    for (auto& child : children) {
        if (!child->waitForFinished((seconds + 30) * 1000) || child->exitCode() != 0)
            return {};
        const QList<QByteArray> figures = child->readAll().trimmed().split(' ');
        rounds.push_back(Round { figures.value(0).toDouble(), figures.value(1).toDouble(), {} });
    }
    return { rounds[0], rounds[1], rounds[2], true };
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const bool one = argc > 3 && QByteArray(argv[1]) == "--one";
    const int seconds = one ? std::max(3, atoi(argv[3])) : argc > 1 ? std::max(3, atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    FakeGstDeviceProvider::registerOnce();
    NotificationBus bus;
    GstCaptureDevices devices(bus, false);
    GstDevice* camera = FakeGstDeviceProvider::plug(
        QStringLiteral("HD Cam"), QStringLiteral("SN-BENCH"), false, cameraModes);
    QElapsedTimer waited;
    waited.start();
    while (devices.inputDevices(QStringLiteral("video")).isEmpty() && waited.elapsed() < 10000)
        runFor(50);
    if (devices.inputDevices(QStringLiteral("video")).isEmpty()) {
        std::fprintf(stderr, "the fake camera was not listed\n");
        return 2;
    }
    const DeviceMoniker moniker = devices.inputDevices(QStringLiteral("video")).front();
    if (one)
        return runOne(devices, moniker, camera, argv[2], seconds);
    std::printf(
        "| round | form before | camera alone, 1280 × 720 | form before at 640 × 480 | station's form | "
        "camera alone, 640 × 480 | ratio | without the camera | order alone | at once: camera alone, "
        "640 × 480 | at once: station's form | at once: station's form, unseen | "
        "unseen / seen, without the camera |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    double worst = 0;
    double worstUnseen = 0;
    for (int round = 1; round <= rounds; ++round) {
        const Round before = ownPipeline(camera, seconds, formBefore());
        const Round largeAlone = ownPipeline(camera, seconds, sourceAlone(large));
        const Round beforeSmall = ownPipeline(camera, seconds, formBefore(small));
        const Round now = stationForm(devices, moniker, seconds);
        const Round smallAlone = ownPipeline(camera, seconds, sourceAlone(small));
        // Unseen while the grabs ask for pictures, against seen, over one window.
        const Unseen atOnce = measureUnseenAtOnce(QCoreApplication::applicationFilePath(), seconds);
        if (!atOnce.ok) {
            std::fprintf(stderr, "the unseen figure's pipelines did not run\n");
            return 2;
        }
        const double unseenShare = std::max(0.0, atOnce.unseen.cpuPercent - atOnce.alone.cpuPercent)
            / (atOnce.seen.cpuPercent - atOnce.alone.cpuPercent);
        worstUnseen = std::max(worstUnseen, unseenShare);
        const double ratio = now.cpuPercent / before.cpuPercent;
        const double processing
            = (now.cpuPercent - smallAlone.cpuPercent) / (before.cpuPercent - largeAlone.cpuPercent);
        const double order
            = (now.cpuPercent - smallAlone.cpuPercent) / (beforeSmall.cpuPercent - smallAlone.cpuPercent);
        worst = std::max(worst, ratio);
        if (round == 1)
            std::printf("(camera asked for: form before %s, station's form %s)\n",
                qPrintable(before.cameraMode), qPrintable(now.cameraMode));
        std::printf("| %d | %.2f %% (%.1f fps) | %.2f %% | %.2f %% | %.2f %% (%.1f fps) | %.2f %% | %.2f × | "
                    "%.2f × | "
                    "%.2f × | %.2f %% | %.2f %% (%.1f fps) | %.2f %% (%.1f fps) | %.2f × |\n",
            round, before.cpuPercent, before.framesPerSecond, largeAlone.cpuPercent, beforeSmall.cpuPercent,
            now.cpuPercent, now.framesPerSecond, smallAlone.cpuPercent, ratio, processing, order,
            atOnce.alone.cpuPercent, atOnce.seen.cpuPercent, atOnce.seen.framesPerSecond,
            atOnce.unseen.cpuPercent, atOnce.unseen.framesPerSecond, unseenShare);
        std::fflush(stdout);
    }
    FakeGstDeviceProvider::unplug(camera);
    std::printf("\n");
    reportResult("camera pipeline, station's form / form before (worst round)", worst, "<=", 1.0, "%.2f ×",
        worst <= 1.0);
    reportResult("camera pipeline, unseen / seen above the camera alone (worst round)", worstUnseen,
        "<=", 0.25, "%.2f ×", worstUnseen <= 0.25);
    const bool met = worst <= 1.0 && worstUnseen <= 0.25;
    std::printf("%s: the station's form at most 1.0 × the form before; unseen, at most 0.25 × its cost above "
                "the camera alone\n",
        met ? "target met" : "TARGET MISSED");
    return met ? 0 : 1;
}
