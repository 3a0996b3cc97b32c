// bench-needs: testsupport
// Resume to camera frames at the service: the real program, signed in with
// the test pattern camera, against the station service over loopback, with a
// viewer watching (a start command). Each round pauses it with
// `zelvanor --pause`, then times from the start of `zelvanor --resume` until
// the service has counted two more live frames (the camera open again and the
// live loop going). Worst of the rounds.
#include "BenchResult.h"
#include "StationRun.h"
#include "StationServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {
constexpr double targetSeconds = 2.0;

bool flip(const QString& settings, const char* verb)
{
    QProcess command;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    command.setProcessEnvironment(environment);
    command.start(QStringLiteral(ZELVANOR_PROGRAM), { "--settings", settings, QString::fromLatin1(verb) });
    const bool done = command.waitForFinished(10000) && command.exitCode() == 0;
    if (!done)
        std::fprintf(stderr, "%s: %s\n", verb, command.readAllStandardError().constData());
    return done;
}

bool startCommand(const StationServiceProcess& service, const QStringList& account)
{
    const QByteArray form = "road=xmpp&command=startbroadcasting&cam=" + account.value(3).toUtf8();
    QElapsedTimer clock;
    clock.start();
    // The station may still be signing in to XMPP.
    while (clock.elapsed() < 10000) {
        const QJsonObject sent
            = QJsonDocument::fromJson(service.postForm(QStringLiteral("/api/command"), form).body).object();
        if (sent.value(QStringLiteral("sent")).toBool())
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Waits until the service has more than `count` live frames; false after 10 s.
bool framesAbove(const StationServiceProcess& service, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (StationRun::liveFrames(service) > count)
            return true;
        QThread::msleep(2);
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    StationServiceProcess service;
    const QStringList account = StationRun::signedInAccount(service);
    QTemporaryDir directory;
    const QString settings = directory.filePath(QStringLiteral("Zelvanor.conf"));
    if (account.isEmpty() || !StationRun::writeSettings(settings, service, account))
        return 2;
    QProcess station;
    StationRun::start(station, settings, directory.filePath("logs"), { "--no-port-mapping" });
    if (!framesAbove(service, 0)) {
        std::fprintf(stderr, "no first live frame\n");
        return 2;
    }
    double worst = 0;
    for (int round = 1; round <= rounds; ++round) {
        if (!flip(settings, "--pause") || !startCommand(service, account)
            || !framesAbove(service, StationRun::liveFrames(service) - 1)) {
            std::fprintf(stderr, "round %d: the pause was not taken\n", round);
            return 2;
        }
        QThread::msleep(300);
        const int before = StationRun::liveFrames(service);
        // A viewer watches: the start command brings one more paused picture.
        if (!startCommand(service, account) || !framesAbove(service, before)) {
            std::fprintf(stderr, "round %d: no paused picture for the start command\n", round);
            return 2;
        }
        QElapsedTimer clock;
        clock.start();
        if (!flip(settings, "--resume") || !framesAbove(service, before + 2)) {
            std::fprintf(stderr, "round %d: no camera frames after the resume\n", round);
            return 2;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        std::printf("round %d: %.3f s\n", round, seconds);
        worst = std::max(worst, seconds);
    }
    station.terminate();
    station.waitForFinished(10000);
    std::printf("resume to camera frames: worst %.3f s over %d rounds (target <= %.1f s)\n", worst, rounds,
        targetSeconds);
    reportResult("resume to camera frames at the service (worst)", worst, "<=", targetSeconds, "%.3f s",
        worst <= targetSeconds);
    std::printf("%s\n", worst <= targetSeconds ? "target met" : "TARGET MISSED");
    return worst <= targetSeconds ? 0 : 1;
}
