// bench-needs: testsupport
// SIGTERM to the end of a broadcasting station, as systemd or a logout stops
// it: the real program, signed in with the test pattern camera and its port
// mapping on, against the station service over loopback, in a network
// namespace of its own with loopback only (needs root), so the port mapper
// looks for a router that never answers. Once live frames arrive (and a second
// later, with the mapper's search under way) the clock runs from SIGTERM to
// the program's end. Worst of the runs.
#include "BenchResult.h"
#include "StationRun.h"
#include "StationServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr double targetSeconds = 0.5;
constexpr int broadcastBeforeStopMs = 1000;

// Seconds from SIGTERM to the end, or a negative value on failure.
double oneRun(const StationServiceProcess& service, const QStringList& account)
{
    QTemporaryDir directory;
    const QString settings = directory.filePath(QStringLiteral("Zelvanor.conf"));
    if (!StationRun::writeSettings(settings, service, account))
        return -1;
    const int before = StationRun::liveFrames(service);
    QProcess station;
    StationRun::start(station, settings, directory.filePath("logs"));
    QElapsedTimer clock;
    clock.start();
    while (StationRun::liveFrames(service) <= before) {
        if (clock.elapsed() > 20000) {
            station.kill();
            station.waitForFinished(10000);
            return -1;
        }
        QThread::msleep(10);
    }
    QThread::msleep(broadcastBeforeStopMs);
    clock.restart();
    ::kill(pid_t(station.processId()), SIGTERM);
    if (!station.waitForFinished(20000) || station.exitStatus() != QProcess::NormalExit
        || station.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "needs root for a network namespace of its own (%s)\n", std::strerror(errno));
        return 2;
    }
    if (QProcess::execute(QStringLiteral("ip"), { "link", "set", "lo", "up" }) != 0) {
        std::fprintf(stderr, "cannot bring up loopback in the namespace\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    StationServiceProcess service;
    const QStringList account = StationRun::signedInAccount(service);
    if (account.isEmpty())
        return 2;
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        const double seconds = oneRun(service, account);
        if (seconds < 0) {
            std::fprintf(stderr, "run %d: no broadcast, or no clean end with status 0\n", run);
            return 2;
        }
        std::printf("run %d: %.3f s\n", run, seconds);
        times.push_back(seconds);
    }
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf(
        "SIGTERM to the end of a broadcasting station: worst %.3f s over %d runs (target <= %.2f s)\n", worst,
        runs, targetSeconds);
    reportResult("SIGTERM to the end, broadcasting (worst)", worst, "<=", targetSeconds, "%.3f s",
        worst <= targetSeconds);
    std::printf("%s\n", worst <= targetSeconds ? "target met" : "TARGET MISSED");
    return worst <= targetSeconds ? 0 : 1;
}
