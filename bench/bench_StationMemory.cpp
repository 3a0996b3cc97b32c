// bench-needs: testsupport
// The resident memory of a broadcasting station over time: the real program,
// signed in to the station service on loopback with the test pattern camera,
// a viewer keeping it broadcasting at 5 frames a second, headless and then
// with its main window (offscreen). RSS is read from /proc every 10 s.
//
//   bench_StationMemory [seconds per station] (default 120; an hour: 3600)
//
// Targets: the headless station at most 45 MB at the end, and flat: no more
// than 2 MB above what it used after its first 30 s.
#include "BenchResult.h"
#include "RunFor.h"
#include "StationRun.h"
#include "StationServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
constexpr double headlessTargetMb = 45;
constexpr double growthTargetMb = 2;
constexpr int settleSeconds = 30;
constexpr int sampleSeconds = 10;

struct Memory {
    double settled = 0; // after the first 30 s
    double last = 0;
    double most = 0;
    double growth() const { return last - settled; }
};

// RSS of one station over `seconds`, printed as it goes; negative figures
// when it did not broadcast.
Memory measure(StationServiceProcess& service, const QStringList& account, bool headless, int seconds)
{
    QTemporaryDir directory;
    const QString settings = directory.filePath(QStringLiteral("Zelvanor.conf"));
    if (!StationRun::writeSettings(settings, service, account))
        return { -1, -1, -1 };
    const QString watch = QStringLiteral("/api/watch?cam=%1").arg(account.value(3));
    QProcess station;
    QStringList extra { "--no-port-mapping" };
    if (headless)
        extra << "--headless";
    StationRun::start(station, settings, directory.filePath("logs"), extra);
    const int before = StationRun::liveFrames(service);
    Memory memory;
    QElapsedTimer clock;
    clock.start();
    int framesAtSettle = -1;
    std::printf("%s station:\n\n| time | RSS | live frames |\n|---|---|---|\n",
        headless ? "Headless" : "Desktop (offscreen)");
    for (int second = 0; second <= seconds; ++second) {
        if (second % 5 == 0)
            service.get(watch);
        if (second % sampleSeconds == 0) {
            const double rss = StationRun::residentMb(station.processId());
            if (rss < 0)
                return { -1, -1, -1 };
            const int frames = StationRun::liveFrames(service) - before;
            std::printf("| %d s | %.1f MB | %d |\n", second, rss, frames);
            std::fflush(stdout);
            if (second == settleSeconds) {
                memory.settled = rss;
                framesAtSettle = frames;
            }
            if (second >= settleSeconds)
                memory.most = std::max(memory.most, rss);
            memory.last = rss;
        }
        runFor(int(std::max<qint64>(0, (second + 1) * 1000 - clock.elapsed())));
    }
    const int frames = StationRun::liveFrames(service) - before;
    station.terminate();
    station.waitForFinished(10000);
    std::printf("\n");
    // A station that did not broadcast is no measure of one that does.
    if (framesAtSettle < 0 || frames - framesAtSettle < (seconds - settleSeconds) * 4)
        return { -1, -1, -1 };
    return memory;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(settleSeconds + sampleSeconds, atoi(argv[1])) : 120;
    StationServiceProcess service;
    const QStringList account = StationRun::signedInAccount(service);
    if (account.isEmpty())
        return 2;
    const Memory headless = measure(service, account, true, seconds);
    const Memory desktop = measure(service, account, false, seconds);
    if (headless.last < 0 || desktop.last < 0) {
        std::fprintf(stderr, "a station did not broadcast\n");
        return 2;
    }
    bool met = reportResult("headless station broadcasting, RSS at the end", headless.last,
        "<=", headlessTargetMb, "%.1f MB", headless.last <= headlessTargetMb);
    met = reportResult("headless station, RSS growth after its first 30 s", headless.growth(),
              "<=", growthTargetMb, "%.1f MB", headless.growth() <= growthTargetMb)
        && met;
    met = reportResult("desktop station, RSS growth after its first 30 s", desktop.growth(),
              "<=", growthTargetMb, "%.1f MB", desktop.growth() <= growthTargetMb)
        && met;
    std::printf("desktop station (offscreen) RSS at the end: %.1f MB\n", desktop.last);
    std::printf("%s\n", met ? "target met" : "TARGET MISSED");
    return met ? 0 : 1;
}
