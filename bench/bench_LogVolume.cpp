// bench-needs: testsupport
// How much log a healthy station writes while it broadcasts: the real
// program, signed in with the test pattern camera, broadcasting at 5 frames a
// second to the station service over loopback while a viewer watches its page.
// The bytes its log folder grows by in a window of broadcasting (the start's
// lines before it not counted) give the bytes an hour, and from them a day, at
// the default level and, for comparison, at --log-level debug.
//   bench_LogVolume [seconds of broadcasting per level]   (default 60, at least 20)
#include "BenchResult.h"
#include "StationRun.h"
#include "StationServiceProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// Bytes a day at the default level: what a board's SD card can keep for the three files.
constexpr double targetBytesADay = 10e6;

qint64 folderBytes(const QString& path)
{
    qint64 total = 0;
    for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

struct Measure {
    double bytesAnHour = -1; // negative: the station did not broadcast
    double framesASecond = 0;
};

Measure measure(const StationServiceProcess& service, const QStringList& account, int seconds,
    const QStringList& extraArguments)
{
    QTemporaryDir directory;
    const QString settings = directory.filePath(QStringLiteral("Zelvanor.conf"));
    const QString logs = directory.filePath(QStringLiteral("logs"));
    if (!StationRun::writeSettings(settings, service, account))
        return {};
    StationRun::Watching keepWatching(service, account.value(3));
    QProcess station;
    StationRun::start(station, settings, logs, extraArguments);
    keepWatching();
    // The first frame goes up at sign-in; the loop runs once the viewer's
    // start command has reached the station.
    QElapsedTimer clock;
    clock.start();
    int counted = StationRun::liveFrames(service);
    for (;;) {
        QThread::msleep(1000);
        keepWatching();
        const int frames = StationRun::liveFrames(service);
        if (frames - counted >= 4)
            break;
        counted = frames;
        if (clock.elapsed() > 30000 || station.state() == QProcess::NotRunning) {
            station.kill();
            station.waitForFinished(10000);
            return {};
        }
    }
    // A few seconds for the start's queued lines to reach the file.
    for (int second = 0; second < 3; ++second) {
        QThread::msleep(1000);
        keepWatching();
    }
    const qint64 bytesBefore = folderBytes(logs);
    const int framesBefore = StationRun::liveFrames(service);
    clock.restart();
    while (clock.elapsed() < seconds * 1000) {
        QThread::msleep(500);
        keepWatching();
    }
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const int frames = StationRun::liveFrames(service) - framesBefore;
    // What is queued when the window ends belongs to it: the queue drains at
    // the program's end, but the stop's own lines do not.
    const qint64 bytesAfter = folderBytes(logs);
    ::kill(pid_t(station.processId()), SIGTERM);
    station.waitForFinished(20000);
    Measure result;
    result.bytesAnHour = (bytesAfter - bytesBefore) / elapsed * 3600;
    result.framesASecond = frames / elapsed;
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(20, atoi(argv[1])) : 60;
    StationServiceProcess service;
    const QStringList account = StationRun::signedInAccount(service);
    if (account.isEmpty())
        return 2;
    const Measure normal = measure(service, account, seconds, {});
    const Measure debug = measure(service, account, seconds, { QStringLiteral("--log-level"), "debug" });
    if (normal.bytesAnHour < 0 || debug.bytesAnHour < 0) {
        std::fprintf(stderr, "the station did not start broadcasting within 30 s\n");
        return 2;
    }
    // A station that does not broadcast at the full rate is no measure of broadcasting.
    if (normal.framesASecond < 4 || debug.framesASecond < 4) {
        std::fprintf(stderr, "the station broadcast too slowly to be measured (%.2f, %.2f frames a second)\n",
            normal.framesASecond, debug.framesASecond);
        return 2;
    }
    for (const auto& [name, run] : { std::pair { "default level", normal }, std::pair { "debug", debug } })
        std::printf("%s: %.0f bytes an hour = %.2f MB a day, %.2f live frames a second over %d s\n", name,
            run.bytesAnHour, run.bytesAnHour * 24 / 1e6, run.framesASecond, seconds);
    const bool met = normal.bytesAnHour * 24 <= targetBytesADay;
    reportResult("log written an hour, broadcasting, default level", normal.bytesAnHour,
        "<=", targetBytesADay / 24, "%.0f bytes", met);
    std::printf("%s\n", met ? "target met" : "TARGET MISSED");
    return met ? 0 : 1;
}
