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
#include "BenchResult.h"
#include "RunFor.h"
#include "StationRun.h"
#include "StationServiceProcess.h"

#include "capture/CurrentFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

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
    double ratio() const { return bare > 0 ? station / bare : 0; }
};

// Both processes' CPU over the same `seconds`; `meanwhile` runs every second.
Window measure(
    const QProcess& station, const QProcess& bare, int seconds, const std::function<void()>& meanwhile)
{
    const double stationBefore = StationRun::cpuSeconds(station.processId());
    const double bareBefore = StationRun::cpuSeconds(bare.processId());
    QElapsedTimer clock;
    clock.start();
    for (int second = 1; second <= seconds; ++second) {
        runFor(int(std::max<qint64>(0, second * 1000 - clock.elapsed())));
        if (meanwhile && second < seconds)
            meanwhile();
    }
    const double elapsed = clock.nsecsElapsed() / 1e9;
    return Window { (StationRun::cpuSeconds(bare.processId()) - bareBefore) / elapsed * 100,
        (StationRun::cpuSeconds(station.processId()) - stationBefore) / elapsed * 100 };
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
    QProcess station, bare;
    startStation(station, directory, settings, display);
    startBare(bare);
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
                "| round | window | bare pipeline | station | ratio | live frames a second |\n"
                "|---|---|---|---|---|---|\n",
        title);
    double worst = 0;
    double slowest = 1e9;
    for (int round = 1; round <= rounds; ++round) {
        const int framesBefore = liveFrames(service);
        QElapsedTimer clock;
        clock.start();
        const Window window = measure(station, bare, seconds, meanwhile);
        const double rate = (liveFrames(service) - framesBefore) / (clock.nsecsElapsed() / 1e9);
        worst = std::max(worst, window.ratio());
        slowest = std::min(slowest, rate);
        printRow(round, seconds, window, QStringLiteral(" %1 |").arg(rate, 0, 'f', 2));
    }
    stop(station);
    stop(bare);
    std::printf("ratio: at most %.2f ×, at least %.2f live frames a second\n\n", worst, slowest);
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
