// The station's own server handing out the current frame while the camera
// delivers a new one every 33 ms, against nginx (one worker) serving the same
// JPEG as a static file, both on loopback under the same wrk loads: 32
// keep-alive clients, then 1000 (counting only good answers, with the
// station's memory watched); then 1000 clients that never finish their request
// head while an ordinary client asks for "/test.cgi".
#include "BenchResult.h"
#include "LoadPeers.h"
#include "ServedClients.h"

#include "app/Defaults.h"
#include "capture/CurrentFrame.h"
#include "capture/FrameSource.h"
#include "capture/TimestampText.h"
#include "platform/Configuration.h"
#include "platform/NotificationBus.h"
#include "platform/QtScheduler.h"
#include "platform/SettingsStore.h"
#include "remote/MyHTTPServer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <vector>

using namespace LoadPeers;

namespace {
constexpr int frameIntervalMs = 33;
constexpr double keepAliveTarget = 1.0;
constexpr double crowdTarget = 0.5;
constexpr double rssGrowthTargetMb = 30;
// What "back to the start figure" allows for: allocator pages not yet returned.
constexpr double rssSettleToleranceMb = 2;
constexpr double probeTargetMs = 100;
constexpr int slowClients = 1000;
constexpr int probes = 20;
const QStringList keepAliveLoad { "-t4", "-c32", "-d10s" };
const QStringList crowdLoad { "-t4", "-c1000", "-d8s" };
constexpr int crowdClients = 1000;
constexpr int crowdMs = 8000;

// Noisy camera-like frames; each tick wraps one in a new frame object, which
// the frame source sees as a frame it has not encoded yet.
std::vector<std::shared_ptr<std::vector<quint32>>> noisyPictures(int count)
{
    constexpr int width = 320, height = 240;
    std::vector<std::shared_ptr<std::vector<quint32>>> pictures;
    // The fixed seed gives the same pictures on every run, so results stay comparable from one run
    // to the next.
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        auto pixels = std::make_shared<std::vector<quint32>>(width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // A diagonal gradient that each picture shifts by 40: at x = 10, y = 5 picture 0
                // has shade 40 and picture 1 has 80. The shift repeats only after 32 pictures, so
                // the 16 used here all differ.
                const int shade = (x * 3 + y * 2 + i * 40) % 256;
                // Noise is 0 to 23. Red is clamped, so 250 + 20 becomes 255, while green and blue
                // wrap around at 256.
                const int noise = static_cast<int>(random() % 24);
                (*pixels)[y * width + x]
                    = qRgb(qMin(255, shade + noise), (255 - shade + noise) % 256, (y + noise) % 256);
            }
        }
        pictures.push_back(pixels);
    }
    return pictures;
}

// Makes a new Frame around existing pixels without copying them, so a camera tick costs next to
// nothing beside the serving that is being measured. The size must match the one in noisyPictures.
FramePtr wrap(const std::shared_ptr<std::vector<quint32>>& pixels)
{
    auto frame = std::make_shared<Frame>();
    frame->width = 320;
    frame->height = 240;
    // Bytes per row, not pixels: four bytes for each 32-bit pixel, 1280 in all.
    frame->stride = 320 * 4;
    frame->pixels = reinterpret_cast<const uint8_t*>(pixels->data());
    // The pixels field is a bare pointer into the vector; sharing ownership here keeps that memory
    // alive as long as the frame.
    frame->storage = pixels;
    return frame;
}

// Resident memory of this process, which holds the server and the benchmark alike, so only
// differences between readings say something about the server. The kernel reports kB: "VmRSS:
// 51200 kB" gives 50. Without such a line the result is 0.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Runs the event loop for a while, so the server in this process keeps working.
void serveFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// wrk can open a thousand connections even where the soft limit is 1024.
void raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 8192) {
        // Goes no higher than the hard limit, which an ordinary process may not exceed: with soft
        // 1024 and hard 4096 the result is 4096. Child processes inherit the limit.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

struct Station {
    MyHTTPServer& server;
    // Refers to main's running frame counter, so each read gives the current value. Its starting
    // value doesn't matter, because only differences are used.
    const std::size_t& framesSwapped;
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.port()); }
};

// The worst of each figure over the runs.
struct Worst {
    double keepAliveRatio = 1e9;
    double crowdRatio = 1e9;
    double rssGrowthMb = 0;
    double rssAfterMb = 0;
    double probeMs = 0;
    int servedClients = 1 << 30;
    int nginxServedClients = 1 << 30;
    int deepestQueue = 0;
};

bool keepAliveRun(const Station& station, StaticNginx& nginx, Worst& worst)
{
    // Copied before the load, since the referenced counter goes on rising with each camera tick.
    const std::size_t framesBefore = station.framesSwapped;
    const WrkFigures ours = runWrk(keepAliveLoad, station.url());
    const std::size_t frames = station.framesSwapped - framesBefore;
    const WrkFigures theirs = runWrk(keepAliveLoad, nginx.url());
    // If nginx gave no good answers the ratio is 0, which misses the target instead of dividing by
    // zero. For example, 24000 against 20000 requests a second gives 1.2.
    const double ratio = theirs.goodPerSecond() > 0 ? ours.goodPerSecond() / theirs.goodPerSecond() : 0;
    std::printf(
        "32 keep-alive: station %.0f req/s (%zu frames), nginx %.0f req/s, ratio %.2f (target >= %.2f)%s%s\n",
        ours.goodPerSecond(), frames, theirs.goodPerSecond(), ratio, keepAliveTarget,
        ours.errors.isEmpty() ? "" : qPrintable(" station socket errors " + ours.errors),
        ours.notOk ? qPrintable(QStringLiteral(" station non-2xx %1").arg(ours.notOk)) : "");
    worst.keepAliveRatio = std::min(worst.keepAliveRatio, ratio);
    return ratio >= keepAliveTarget;
}

bool crowdRun(const Station& station, StaticNginx& nginx, Worst& worst)
{
    const double before = residentMb();
    double peak = before;
    // The peak is the highest of the samples taken through this callback. It starts at the first
    // reading, so the growth can't be negative.
    const WrkFigures ours = runWrk(crowdLoad, station.url(), [&] { peak = std::max(peak, residentMb()); });
    // Gives the server up to 5 s, in steps of 100 ms, to drop the load's connections, and goes on
    // as soon as none is left. The event loop has to run for the server to notice that they
    // closed.
    for (int waited = 0; waited < 5000 && station.server.embeddedServer().connectionCount() > 0;
         waited += 100)
        serveFor(100);
    serveFor(1000);
    // Read before the nginx load, so the figure reflects the station's load alone.
    const double after = residentMb();
    const WrkFigures theirs = runWrk(crowdLoad, nginx.url());
    const double ratio = theirs.goodPerSecond() > 0 ? ours.goodPerSecond() / theirs.goodPerSecond() : 0;
    std::printf(
        "1000 clients: station %.0f good answers/s (%lld not 2xx, socket errors: %s), nginx %.0f good "
        "answers/s (%lld not 2xx), ratio %.2f (target >= %.2f)\n",
        ours.goodPerSecond(), ours.notOk, ours.errors.isEmpty() ? "none" : qPrintable(ours.errors),
        theirs.goodPerSecond(), theirs.notOk, ratio, crowdTarget);
    std::printf("1000 clients: station RSS %.1f MB before, %.1f MB at most (+%.1f), %.1f MB after (%+.1f) "
                "(target: at most +%.0f, after within %.0f)\n",
        before, peak, peak - before, after, after - before, rssGrowthTargetMb, rssSettleToleranceMb);
    worst.crowdRatio = std::min(worst.crowdRatio, ratio);
    worst.rssGrowthMb = std::max(worst.rssGrowthMb, peak - before);
    worst.rssAfterMb = std::max(worst.rssAfterMb, after - before);
    // All three conditions must hold: with 60 MB before, 85 at the peak and 61.5 after, growth of
    // 25 and a remainder of 1.5 both pass.
    return ratio >= crowdTarget && peak - before <= rssGrowthTargetMb
        && after - before <= rssSettleToleranceMb;
}

// Beside the answers a second: how many of the 1000 clients got an answer at
// all, and how deep the listen queue grew (clients the server had not taken).
void servedRun(const Station& station, StaticNginx& nginx, Worst& worst)
{
    const auto served = [](quint16 port, const QByteArray& target) {
        return ServedClients::run(port, target, crowdClients, crowdMs, [](int ms) { serveFor(ms); });
    };
    const ServedClients::Figures ours = served(station.server.port(), "/");
    const ServedClients::Figures theirs = served(nginx.listenPort(), "/frame.jpg");
    for (int waited = 0; waited < 5000 && station.server.embeddedServer().connectionCount() > 0;
         waited += 100)
        serveFor(100);
    std::printf(
        "1000 clients, each asking again once answered, %d s: station served %d of them (%lld answers, "
        "listen queue at most %d), nginx %d (%lld answers, listen queue at most %d)\n",
        crowdMs / 1000, ours.served, ours.answers, ours.deepestQueue, theirs.served, theirs.answers,
        theirs.deepestQueue);
    worst.servedClients = std::min(worst.servedClients, ours.served);
    worst.nginxServedClients = std::min(worst.nginxServedClients, theirs.served);
    worst.deepestQueue = std::max(worst.deepestQueue, ours.deepestQueue);
}

bool slowCrowdRun(const Station& station, Worst& worst)
{
    const quint16 port = station.server.port();
    SlowCrowd crowd(port, slowClients);
    // Lets the slow clients connect and send their partial heads before the counter is read and
    // the probes begin.
    serveFor(2000);
    const qint64 reopenedBefore = crowd.reopened();
    std::vector<double> times;
    std::atomic<bool> done { false };
    // The probes wait for answers on a thread of their own, because the server needs this thread's
    // event loop to produce them. The main thread touches the times only after the join.
    std::thread prober([&] {
        for (int i = 0; i < probes; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            times.push_back(timeProbe(port, "/test.cgi"));
        }
        done = true;
    });
    while (!done)
        serveFor(20);
    prober.join();
    const qint64 closedForRoom = crowd.reopened() - reopenedBefore;
    const int waiting = crowd.waiting();
    // Sorting brings a negative time, which marks an unanswered probe, to the front, so one look
    // there covers them all. With 20 probes the median is the eleventh smallest.
    std::sort(times.begin(), times.end());
    const bool allAnswered = !times.empty() && times.front() >= 0;
    const double median = times[times.size() / 2];
    std::printf("1000 slow clients (%d holding a partial head, %lld closed for room meanwhile): /test.cgi in "
                "%.1f ms median, %.1f ms at most over %d tries%s (target: at most %.0f ms)\n",
        waiting, closedForRoom, median, times.back(), probes, allAnswered ? "" : ", SOME UNANSWERED",
        probeTargetMs);
    // An unanswered probe counts as a huge time, so the final report misses its target however
    // quick the others were.
    worst.probeMs = std::max(worst.probeMs, allAnswered ? times.back() : 1e9);
    return allAnswered && times.back() <= probeTargetMs;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1;
    raiseDescriptorLimit();
    QTemporaryDir directory;
    SettingsStore settings(directory.filePath("Zelvanor.conf"));
    settings.registerDefaults(Defaults::registered());
    NotificationBus bus;
    Configuration config;
    QtScheduler scheduler;
    TimestampText timestamp;
    FrameSource source(
        FrameSource::Environment { settings, bus, scheduler, timestamp, QRectF(0, 0, 320, 240) });
    CurrentFrame& current = source.currentFrame();

    const auto pictures = noisyPictures(16);
    current.swap(wrap(pictures[0]));
    const std::optional<QByteArray> sample = source.currentJpeg();
    if (!sample) {
        std::printf("no JPEG from the frame source\n");
        return 1;
    }
    std::size_t next = 1;
    QTimer camera;
    QObject::connect(
        &camera, &QTimer::timeout, &camera, [&] { current.swap(wrap(pictures[next++ % pictures.size()])); });
    camera.start(frameIntervalMs);

    MyHTTPServer server(settings, bus, scheduler, config, source);
    QString error;
    if (!server.start(&error)) {
        std::printf("server did not start: %s\n", qPrintable(error));
        return 1;
    }
    StaticNginx nginx;
    if (!nginx.start(*sample)) {
        std::printf("nginx did not start or does not serve the frame: %s\n", qPrintable(nginx.log()));
        return 1;
    }
    std::printf("JPEG %d bytes; a new frame every %d ms; wrk %s, then %s\n", int(sample->size()),
        frameIntervalMs, qPrintable(keepAliveLoad.join(' ')), qPrintable(crowdLoad.join(' ')));
    const Station station { server, next };
    bool met = true;
    Worst worst;
    for (int run = 0; run < runs; ++run) {
        std::printf("run %d\n", run + 1);
        met = keepAliveRun(station, nginx, worst) && met;
        met = crowdRun(station, nginx, worst) && met;
        servedRun(station, nginx, worst);
        met = slowCrowdRun(station, worst) && met;
    }
    reportResult("local server, 32 keep-alive clients / nginx", worst.keepAliveRatio, ">=", keepAliveTarget,
        "%.2f ×", worst.keepAliveRatio >= keepAliveTarget);
    reportResult("local server, 1000 clients' good answers / nginx", worst.crowdRatio, ">=", crowdTarget,
        "%.2f ×", worst.crowdRatio >= crowdTarget);
    // Told beside the answers a second: no target of their own.
    std::printf(
        "result: local server, 1000 clients served at all (station / nginx) | %d / %d | (told) | met\n",
        worst.servedClients, worst.nginxServedClients);
    std::printf(
        "result: local server, listen queue at most, 1000 clients | %d | (told) | met\n", worst.deepestQueue);
    reportResult("local server, memory growth under 1000 clients", worst.rssGrowthMb, "<=", rssGrowthTargetMb,
        "%.1f MB", worst.rssGrowthMb <= rssGrowthTargetMb);
    reportResult("local server, memory kept after them", worst.rssAfterMb, "<=", rssSettleToleranceMb,
        "%.1f MB", worst.rssAfterMb <= rssSettleToleranceMb);
    reportResult("local server, /test.cgi beside 1000 slow clients (longest)", worst.probeMs,
        "<=", probeTargetMs, "%.1f ms", worst.probeMs <= probeTargetMs);
    std::printf(
        "targets: 32 keep-alive >= %.2f x nginx, 1000 clients >= %.2f x nginx with RSS growth <= %.0f MB and "
        "back within %.0f MB, /test.cgi within %.0f ms beside %d slow clients: %s\n",
        keepAliveTarget, crowdTarget, rssGrowthTargetMb, rssSettleToleranceMb, probeTargetMs, slowClients,
        met ? "met" : "MISSED");
    return met ? 0 : 1;
}
