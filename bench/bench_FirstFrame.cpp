// bench-needs: testsupport
// Program start to the first live frame at the service: the real program,
// signed in with the test pattern camera, against the station service over
// loopback. The clock runs from the program's start until the service has
// counted a live frame (polled every 2 ms). Median of the runs.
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
#include <cstdio>
#include <vector>

namespace {
constexpr double targetSeconds = 0.35;

// Only the first station in the answer is read. A missing key, an empty list or a body that is not
// JSON falls through Qt's defaults to 0, so a poll that fails this way counts as "no new frame"
// and the caller simply asks again.
int liveFrames(const StationServiceProcess& service)
{
    const QJsonArray stations = QJsonDocument::fromJson(service.get(QStringLiteral("/api/state")).body)
                                    .object()
                                    .value("stations")
                                    .toArray();
    return stations.isEmpty() ? 0
                              : stations.first().toObject().value("live").toObject().value("frames").toInt();
}

// `account` is read by position: 1 is the user id, 2 the folder, 3 the camera id. True only if the
// script ended within 30 s with exit code 0.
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

// Seconds from the start to the first frame, or a negative value on failure.
double oneRun(const StationServiceProcess& service, const QStringList& account)
{
    QTemporaryDir directory;
    const QString settings = directory.filePath(QStringLiteral("Zelvanor.conf"));
    if (!writeSettings(settings, service, account))
        return -1;
    // The one service process outlives the runs, so a run waits for a rise over this count, not
    // for a count above zero: if 40 frames are already counted, the 41st ends the wait.
    const int before = liveFrames(service);
    // Declared after `directory` and so destroyed before it: the program has ended by the time the
    // folder with its settings and logs is removed.
    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No keyring is asked: the password stays in memory for the run.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    station.setProcessEnvironment(environment);
    station.setStandardOutputFile(QProcess::nullDevice());
    station.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started just before the process is, so creating the process counts towards the figure, while
    // writing the settings and the first count do not.
    clock.start();
    station.start(QStringLiteral(ZELVANOR_PROGRAM),
        { "--settings", settings, "--log-dir", directory.filePath("logs"), "--test-camera",
            "--no-port-mapping" });
    double seconds = -1;
    // The clock is read after the answer has arrived, so the figure includes the successful
    // request itself and up to one 2 ms pause. After 10 s without a new frame `seconds` stays at
    // -1, which the caller takes as failure.
    while (clock.elapsed() < 10000) {
        if (liveFrames(service) > before) {
            seconds = clock.nsecsElapsed() / 1e9;
            break;
        }
        QThread::msleep(2);
    }
    // Waiting for the end keeps this program from running into the next run, where it would
    // compete for CPU and could still add frames to the next starting count.
    station.terminate();
    station.waitForFinished(10000);
    return seconds;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number gives 0 from atoi and is raised to 1, so `times` holds a value when
    // the median is taken.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    StationServiceProcess service;
    if (!service.start()) {
        std::fprintf(stderr, "station service: %s\n", qPrintable(service.error()));
        return 2;
    }
    const QStringList account = service.registerAndSignIn(QStringLiteral("bench"), QStringLiteral("pw42"));
    // Checked here because QStringList::value() returns an empty string for a missing position,
    // which would reach the settings script unnoticed.
    if (account.size() != 4) {
        std::fprintf(stderr, "cannot sign in at the station service\n");
        return 2;
    }
    std::vector<double> times;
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
    // The middle of the sorted times: index 1 of 3 runs. For an even number it is the upper of the
    // two middle values, index 2 of 4.
    const double median = times[times.size() / 2];
    std::printf("start to first live frame: median %.3f s over %d runs (target <= %.2f s)\n", median, runs,
        targetSeconds);
    reportResult(
        "start to first live frame (median)", median, "<=", targetSeconds, "%.3f s", median <= targetSeconds);
    std::printf("%s\n", median <= targetSeconds ? "target met" : "TARGET MISSED");
    return median <= targetSeconds ? 0 : 1;
}
