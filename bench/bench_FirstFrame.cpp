// bench-needs: testsupport
// Program start to the first live frame at the service: the real program,
// signed in with the test pattern camera, against the station service over
// loopback. The clock runs from the program's start until the service has
// counted a live frame (polled every 2 ms). Median of the warm starts: one
// start first, not counted, brings the program and its libraries into the
// page cache.
#include "BenchResult.h"
#include "StationRun.h"
#include "StationServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr double targetSeconds = 0.30;

// Seconds from the start to the first frame, or a negative value on failure.
double oneRun(const StationServiceProcess& service, const QStringList& account)
{
    QTemporaryDir directory;
    const QString settings = directory.filePath(QStringLiteral("Zelvanor.conf"));
    if (!StationRun::writeSettings(settings, service, account))
        return -1;
    const int before = StationRun::liveFrames(service);
    QProcess station;
    QElapsedTimer clock;
    clock.start();
    StationRun::start(station, settings, directory.filePath("logs"), { "--no-port-mapping" });
    double seconds = -1;
    while (clock.elapsed() < 10000) {
        if (StationRun::liveFrames(service) > before) {
            seconds = clock.nsecsElapsed() / 1e9;
            break;
        }
        QThread::msleep(2);
    }
    station.terminate();
    station.waitForFinished(10000);
    return seconds;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    StationServiceProcess service;
    const QStringList account = StationRun::signedInAccount(service);
    if (account.isEmpty())
        return 2;
    std::vector<double> times;
    const double cold = oneRun(service, account);
    std::printf("warm-up start (not counted): %.3f s\n", cold);
    for (int run = 1; run <= runs; ++run) {
        const double seconds = oneRun(service, account);
        if (seconds < 0) {
            std::fprintf(stderr, "run %d: no live frame within 10 s\n", run);
            return 2;
        }
        std::printf("run %d: %.3f s\n", run, seconds);
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("start to first live frame: median %.3f s over %d warm starts (target <= %.2f s)\n", median,
        runs, targetSeconds);
    reportResult("start to first live frame (median of the warm starts)", median, "<=", targetSeconds,
        "%.3f s", median <= targetSeconds);
    std::printf("%s\n", median <= targetSeconds ? "target met" : "TARGET MISSED");
    return median <= targetSeconds ? 0 : 1;
}
