// bench-needs: testsupport
// CPU of the station against the bare GStreamer pipeline, measured side by
// side: idle and broadcasting at the 5 frames a second the grab delay allows
// with the preview unseen, and idle with the preview seen. Also the cost of
// the frame handler's swap.
//
//   bench_IdleStation [seconds per round] [rounds] [idle|broadcasting|seen]
//       (default 30 s, 3 rounds, every case)
//
// The station is the real program with the built-in test camera saved, signed
// in to the station service on loopback. Idle, nobody watches, so it does not
// broadcast. Broadcasting, a viewer keeps asking for its live frame, so the
// service keeps it broadcasting. Unseen, its main window is shown offscreen;
// seen, it is shown on an X server of the benchmark's own (Xvfb), where the
// preview paints every frame. Both processes run at once and their
// user+system CPU is read from /proc over the same window.
//
// Broadcasting, a third process runs over the same window: the work's floor,
// the same pattern made at the 5 frames a second that go up, each encoded as
// the station encodes it (TurboJPEG from BGRA, quality 75, 4:2:0) and written
// with a short head over a loopback TCP connection, with nothing else around
// it (no HTTP answers, no event loop, no clock text laid out each second).
// Seen, the floor is a window of a few lines on the same X server: the same
// pattern at 30 frames a second, each frame painted from its own buffer at
// its own size, as the preview paints it, with nothing else in the program.
#include "BenchResult.h"
#include "RunFor.h"
#include "StationRun.h"
#include "StationServiceProcess.h"

#include "capture/CurrentFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <turbojpeg.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr double idleTarget = 0.3;
constexpr double broadcastingTarget = 0.6;
constexpr double seenTarget = 2.0;
constexpr int startUpSeconds = 3;

void start(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        std::exit(2);
    }
}

// Xvfb telling its display number on the pipe it is given as descriptor 3.
class XvfbProcess : public QProcess {
public:
    int pipeEnds[2] = { -1, -1 };

protected:
    void setupChildProcess() override
    {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], 3);
    }
};

// An X server of its own, for a preview that can be seen; stopped with it.
class VirtualDisplay {
public:
    // Empty when Xvfb cannot be started.
    QString start()
    {
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (::pipe(server.pipeEnds) != 0)
            return {};
        server.start(QStringLiteral("Xvfb"),
            { "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" });
        ::close(server.pipeEnds[1]);
        QByteArray number;
        char c = 0;
        if (server.waitForStarted(10000)) {
            while (::read(server.pipeEnds[0], &c, 1) == 1 && c != '\n')
                number += c;
        }
        ::close(server.pipeEnds[0]);
        return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~VirtualDisplay()
    {
        server.terminate();
        server.waitForFinished(5000);
    }

private:
    XvfbProcess server;
};

// `display` empty: the window is shown offscreen, where nobody sees it.
void startStation(
    QProcess& station, const QTemporaryDir& directory, const QString& settings, const QString& display = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    // No keyring is asked: the password stays in memory for the run.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    station.setProcessEnvironment(environment);
    QStringList arguments { QStringLiteral("--test-camera"), QStringLiteral("--no-port-mapping"),
        QStringLiteral("--settings"), settings, QStringLiteral("--log-dir"),
        directory.filePath(QStringLiteral("logs")) };
    // Its log is in the log folder; what it writes to the terminal would hide the table.
    station.setStandardErrorFile(QProcess::nullDevice());
    start(station, QStringLiteral(ZELVANOR_PROGRAM), arguments);
}

// The station's own camera pipeline, bare: the same source, the same BGRA
// pixels at 320 x 240 and 30 frames a second, the same clock overlay. Without
// the format, videotestsrc settles on 8 bytes a pixel, twice the work.
void startBare(QProcess& bare)
{
    bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start(bare, QStringLiteral("gst-launch-1.0"),
        { QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("is-live=true"),
            QStringLiteral("pattern=0"), QStringLiteral("horizontal-speed=1"), QStringLiteral("!"),
            QStringLiteral(
                "video/x-raw,format=BGRA,width=320,height=240,framerate=30/1,pixel-aspect-ratio=1/1"),
            QStringLiteral("!"), QStringLiteral("textoverlay"), QStringLiteral("text=12:00:00"),
            QStringLiteral("halignment=right"), QStringLiteral("valignment=top"),
            QStringLiteral("shaded-background=true"), QStringLiteral("font-desc=\"Sans 10\""),
            QStringLiteral("!"), QStringLiteral("fakesink") });
}

// The bare pipeline's pattern at `rate` frames a second into an appsink named
// "out"; null (said on standard error) when it cannot be made.
GstElement* floorPipeline(int rate, const char* sinkOptions)
{
    gst_init(nullptr, nullptr);
    const QByteArray description
        = QByteArray(
              "videotestsrc is-live=true pattern=0 horizontal-speed=1 ! video/x-raw,format=BGRA,width=320,"
              "height=240,framerate=%1/1,pixel-aspect-ratio=1/1 ! textoverlay text=12:00:00 halignment=right "
              "valignment=top shaded-background=true font-desc=\"Sans 10\" ! appsink name=out ")
              .replace("%1", QByteArray::number(rate))
        + sinkOptions;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    if (!pipeline)
        std::fprintf(stderr, "floor: %s\n", error ? error->message : "no pipeline");
    return pipeline;
}

// The floor's child: the pattern at 5 frames a second into an appsink, each
// frame encoded and written to the benchmark on `port` until it is stopped.
int runFloor(quint16 port)
{
    GstElement* pipeline = floorPipeline(5, "sync=false max-buffers=1 drop=true");
    if (!pipeline)
        return 2;
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "floor: cannot connect to the benchmark\n");
        return 2;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    tjhandle encoder = tjInitCompress();
    std::vector<unsigned char> jpeg(tjBufSize(320, 240, TJSAMP_420));
    char head[128];
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstMapInfo map {};
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            unsigned char* out = jpeg.data();
            unsigned long size = jpeg.size();
            if (tjCompress2(encoder, map.data, 320, 320 * 4, 240, TJPF_BGRA, &out, &size, TJSAMP_420, 75,
                    TJFLAG_NOREALLOC)
                == 0) {
                const int headSize = std::snprintf(head, sizeof head,
                    "POST /live HTTP/1.1\r\nContent-Type: image/jpeg\r\nContent-Length: %lu\r\n\r\n", size);
                iovec parts[2] = { { head, size_t(headSize) }, { out, size } };
                if (::writev(connection, parts, 2) < 0)
                    break;
            }
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    return 0;
}

// The seen floor's window: paints the newest frame, held as its sample.
class FloorPreview : public QWidget {
public:
    FloorPreview()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(320, 240);
    }
    ~FloorPreview() override { present(nullptr); }
    // Takes over `sample`'s reference.
    void present(GstSample* sample)
    {
        if (held) {
            gst_buffer_unmap(gst_sample_get_buffer(held), &map);
            gst_sample_unref(held);
        }
        held = sample;
        if (held && gst_buffer_map(gst_sample_get_buffer(held), &map, GST_MAP_READ))
            picture = QImage(map.data, 320, 240, 320 * 4, QImage::Format_RGB32);
        else
            picture = QImage();
        if (held)
            update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!picture.isNull())
            painter.drawImage(QPoint(0, 0), picture);
    }

private:
    GstSample* held = nullptr;
    GstMapInfo map {};
    QImage picture;
};

int runSeenFloor(int argc, char** argv)
{
    QApplication application(argc, argv);
    GstElement* pipeline = floorPipeline(30, "max-buffers=1 drop=true");
    if (!pipeline)
        return 2;
    FloorPreview preview;
    preview.show();
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = [](GstAppSink* from, gpointer window) {
        GstSample* sample = gst_app_sink_pull_sample(from);
        if (sample) {
            QMetaObject::invokeMethod(
                static_cast<FloorPreview*>(window),
                [window, sample] { static_cast<FloorPreview*>(window)->present(sample); },
                Qt::QueuedConnection);
        }
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &preview, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    return application.exec();
}

// Takes what the floor writes and drops it, counting the bytes.
class Drain : public QTcpServer {
public:
    qint64 received = 0;
    Drain()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket] { received += socket->readAll().size(); });
        });
    }
};

void startFloor(QProcess& floor, quint16 port)
{
    floor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start(
        floor, QCoreApplication::applicationFilePath(), { QStringLiteral("--floor"), QString::number(port) });
}

void startSeenFloor(QProcess& floor, const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    floor.setProcessEnvironment(environment);
    floor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start(floor, QCoreApplication::applicationFilePath(), { QStringLiteral("--seen-floor") });
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

struct Window {
    double bare = 0;
    double station = 0;
    double floor = 0; // the work's floor, when it runs
    double ratio() const { return bare > 0 ? station / bare : 0; }
    double floorRatio() const { return bare > 0 ? floor / bare : 0; }
};

// The processes' CPU over the same `seconds`; `meanwhile` runs every second.
Window measure(const QProcess& station, const QProcess& bare, const QProcess* floor, int seconds,
    const std::function<void()>& meanwhile)
{
    const double stationBefore = StationRun::cpuSeconds(station.processId());
    const double bareBefore = StationRun::cpuSeconds(bare.processId());
    const double floorBefore = floor ? StationRun::cpuSeconds(floor->processId()) : 0;
    QElapsedTimer clock;
    clock.start();
    for (int second = 1; second <= seconds; ++second) {
        runFor(int(std::max<qint64>(0, second * 1000 - clock.elapsed())));
        if (meanwhile && second < seconds)
            meanwhile();
    }
    const double elapsed = clock.nsecsElapsed() / 1e9;
    return Window { (StationRun::cpuSeconds(bare.processId()) - bareBefore) / elapsed * 100,
        (StationRun::cpuSeconds(station.processId()) - stationBefore) / elapsed * 100,
        floor ? (StationRun::cpuSeconds(floor->processId()) - floorBefore) / elapsed * 100 : 0 };
}

void printRow(int round, int seconds, const Window& window, const QString& extra = {})
{
    std::printf("| %d | %d s | %.2f %% | %.2f %% | %.2f × |%s\n", round, seconds, window.bare, window.station,
        window.ratio(), qPrintable(extra));
    std::fflush(stdout);
}

int liveFrames(const StationServiceProcess& service)
{
    const QJsonArray stations = service.state().value(QStringLiteral("stations")).toArray();
    return stations.isEmpty() ? 0
                              : stations.first().toObject().value("live").toObject().value("frames").toInt();
}

enum class Case { Idle, Broadcasting, Seen };

// The worst ratio over the rounds, or a negative value when the station could not be measured.
double measureCase(Case kind, int seconds, int rounds)
{
    const bool broadcasting = kind == Case::Broadcasting;
    StationServiceProcess service;
    const QStringList account = StationRun::signedInAccount(service);
    if (account.isEmpty())
        return -1;
    QTemporaryDir directory;
    const QString settings = directory.filePath(QStringLiteral("Zelvanor.conf"));
    if (!StationRun::writeSettings(settings, service, account)) {
        std::fprintf(stderr, "cannot write the station's settings\n");
        return -1;
    }
    StationRun::Watching keepWatching(service, account.value(3));
    VirtualDisplay screen;
    QString display;
    if (kind == Case::Seen && (display = screen.start()).isEmpty()) {
        std::fprintf(stderr, "cannot start Xvfb for a preview that can be seen\n");
        return -1;
    }
    QProcess station, bare, floor;
    Drain drain;
    startStation(station, directory, settings, display);
    startBare(bare);
    const bool withFloor = broadcasting || kind == Case::Seen;
    if (broadcasting)
        startFloor(floor, drain.serverPort());
    else if (kind == Case::Seen)
        startSeenFloor(floor, display);
    const auto meanwhile = [&] {
        if (broadcasting)
            keepWatching();
    };
    meanwhile();
    // The first frame goes up at sign-in; the loop runs once the viewer's
    // start command has reached the station over XMPP.
    QElapsedTimer waited;
    waited.start();
    int counted = liveFrames(service);
    for (;;) {
        runFor(1000);
        meanwhile();
        const int frames = liveFrames(service);
        if (frames - counted >= (broadcasting ? 4 : 1))
            break;
        counted = frames;
        if (waited.elapsed() > 30000) {
            std::fprintf(stderr, "the station did not %s within 30 s\n",
                broadcasting ? "start broadcasting" : "send its first frame");
            return -1;
        }
    }
    // Past the first frame's asks (and, idle, the frames that follow them).
    for (int second = 0; second < startUpSeconds + (broadcasting ? 0 : 5); ++second) {
        runFor(1000);
        meanwhile();
    }
    const char* title = kind == Case::Broadcasting
        ? "Broadcasting station (live loop, preview unseen: window offscreen)"
        : kind == Case::Idle ? "Idle station (signed in, nobody watching, preview unseen: window offscreen)"
                             : "Idle station, preview seen (window on Xvfb)";
    std::printf("%s:\n\n"
                "| round | window | bare pipeline | station | ratio | live frames a second |%s\n"
                "|---|---|---|---|---|---|%s\n",
        title, withFloor ? " floor | floor's ratio |" : "", withFloor ? "---|---|" : "");
    double worst = 0;
    double slowest = 1e9;
    double floorWorst = 0;
    for (int round = 1; round <= rounds; ++round) {
        const int framesBefore = liveFrames(service);
        QElapsedTimer clock;
        clock.start();
        const Window window = measure(station, bare, withFloor ? &floor : nullptr, seconds, meanwhile);
        const double rate = (liveFrames(service) - framesBefore) / (clock.nsecsElapsed() / 1e9);
        worst = std::max(worst, window.ratio());
        slowest = std::min(slowest, rate);
        floorWorst = std::max(floorWorst, window.floorRatio());
        QString extra = QStringLiteral(" %1 |").arg(rate, 0, 'f', 2);
        if (withFloor)
            extra += QStringLiteral(" %1 % | %2 × |")
                         .arg(window.floor, 0, 'f', 2)
                         .arg(window.floorRatio(), 0, 'f', 2);
        printRow(round, seconds, window, extra);
    }
    stop(station);
    stop(bare);
    if (withFloor)
        stop(floor);
    std::printf("ratio: at most %.2f ×, at least %.2f live frames a second\n\n", worst, slowest);
    // A floor that sent nothing did none of the work.
    if (broadcasting && drain.received < qint64(seconds) * rounds * 4 * 1000) {
        std::fprintf(stderr, "the floor sent too little to be a measure (%lld bytes)\n",
            static_cast<long long>(drain.received));
        return -1;
    }
    if (broadcasting)
        std::printf("result: broadcasting floor (pattern at 5 fps, JPEG, sent) / bare pipeline (worst round) "
                    "| %.2f × | reported | -\n",
            floorWorst);
    else if (kind == Case::Seen)
        std::printf("result: seen floor (pattern painted at 30 fps on Xvfb) / bare pipeline (worst round) "
                    "| %.2f × | reported | -\n",
            floorWorst);
    // A station that does not broadcast at the full rate is no measure of broadcasting.
    if (broadcasting && slowest < 4.5) {
        std::fprintf(stderr, "the station broadcast too slowly to be measured\n");
        return -1;
    }
    return worst;
}

double swapNanoseconds()
{
    CurrentFrame current;
    std::vector<FramePtr> frames;
    for (int i = 0; i < 64; ++i)
        frames.push_back(std::make_shared<Frame>());
    constexpr int swaps = 2000000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < swaps; ++i)
        current.swap(frames[i % frames.size()]);
    return double(timer.nsecsElapsed()) / swaps;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--floor")
        return runFloor(quint16(atoi(argv[2])));
    if (argc == 2 && QByteArray(argv[1]) == "--seen-floor")
        return runSeenFloor(argc, argv);
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const QByteArray only = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    if (!only.isEmpty() && only != "idle" && only != "broadcasting" && only != "seen") {
        std::fprintf(
            stderr, "usage: bench_IdleStation [seconds per round] [rounds] [idle|broadcasting|seen]\n");
        return 2;
    }

    struct Measured {
        const char* name;
        Case kind;
        const char* figure;
        double target;
    };
    const Measured cases[] = {
        { "idle", Case::Idle, "idle station, preview unseen / bare pipeline (worst round)", idleTarget },
        { "broadcasting", Case::Broadcasting,
            "broadcasting station, preview unseen / bare pipeline (worst round)", broadcastingTarget },
        { "seen", Case::Seen, "idle station, preview seen on Xvfb / bare pipeline (worst round)",
            seenTarget },
    };
    bool met = true;
    for (const Measured& measured : cases) {
        if (!only.isEmpty() && only != measured.name)
            continue;
        const double worst = measureCase(measured.kind, seconds, rounds);
        if (worst < 0)
            return 2;
        met = reportResult(measured.figure, worst, "<=", measured.target, "%.2f ×", worst <= measured.target)
            && met;
    }
    std::printf("frame handler swap: %.1f ns\n", swapNanoseconds());
    std::printf("%s\n", met ? "target met" : "TARGET MISSED");
    return met ? 0 : 1;
}
