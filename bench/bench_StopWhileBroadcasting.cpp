// bench-needs: testsupport
// SIGTERM to the end of a broadcasting station, as systemd or a logout stops
// it: the real program, signed in with the test pattern camera and its port
// mapping on, against the station service over loopback, in a network
// namespace of its own with loopback only (needs root), so the port mapper
// looks for a router that never answers. Once live frames arrive (and a second
// later, with the mapper's search under way) the clock runs from SIGTERM to
// the program's end. Worst of the runs.
#include "BenchResult.h"
#include "StationServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

int liveFrames(const StationServiceProcess& service)
{
    const QJsonArray stations = QJsonDocument::fromJson(service.get(QStringLiteral("/api/state")).body)
                                    .object()
                                    .value("stations")
                                    .toArray();
    return stations.isEmpty() ? 0
                              : stations.first().toObject().value("live").toObject().value("frames").toInt();
}

bool writeSettings(const QString& file, const StationServiceProcess& service, const QStringList& account)
{
    QProcess script;
    script.start(QStringLiteral(ZELVANOR_SOURCE_DIR "/scripts/station-settings"),
        { "--out", file, "--service-host", service.serviceHost(), "--user", "bench", "--password", "pw42",
            "--user-id", account.value(1), "--folder", account.value(2), "--camera-id", account.value(3),
            "--test-camera", "--xmpp-port", QString::number(service.ports().xmpp), "--xmpp-ca",
            service.caFile() });
    return script.waitForFinished(30000) && script.exitCode() == 0;
}

// Seconds from SIGTERM to the end, or a negative value on failure.
double oneRun(const StationServiceProcess& service, const QStringList& account)
{
    QTemporaryDir directory;
    const QString settings = directory.filePath(QStringLiteral("Zelvanor.conf"));
    if (!writeSettings(settings, service, account))
        return -1;
    const int before = liveFrames(service);
    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No keyring is asked: the password stays in memory for the run.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    station.setProcessEnvironment(environment);
    station.setStandardOutputFile(QProcess::nullDevice());
    station.setStandardErrorFile(QProcess::nullDevice());
    station.start(QStringLiteral(ZELVANOR_PROGRAM),
        { "--settings", settings, "--log-dir", directory.filePath("logs"), "--test-camera" });
    QElapsedTimer clock;
    clock.start();
    while (liveFrames(service) <= before) {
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
    if (!service.start()) {
        std::fprintf(stderr, "station service: %s\n", qPrintable(service.error()));
        return 2;
    }
    const QStringList account = service.registerAndSignIn(QStringLiteral("bench"), QStringLiteral("pw42"));
    if (account.size() != 4) {
        std::fprintf(stderr, "cannot sign in at the station service\n");
        return 2;
    }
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
