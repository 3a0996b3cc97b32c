// bench-needs: testsupport
// Frames a second of the live-image loop against the station service over
// loopback: real timers (the 0.2 s grab delay caps the loop at 5), the real
// HTTP client, the frame source's JPEGs at 320 x 240.
#include "BenchResult.h"
#include "FrameChannel.h"
#include "StationRun.h"
#include "StationServiceProcess.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 20;
    const bool stamp = argc > 2 && QByteArray(argv[2]) == "stamp";

    StationServiceProcess service;
    const QStringList account = StationRun::signedInAccount(service);
    if (account.isEmpty())
        return 2;
    FrameChannel channel(
        1, FrameChannel::loopback(service.ports().image, service.ports().archive), account.value(2));
    channel.test.settings->setBool(Keys::SETTS_STAMP, stamp);
    channel.timestamp.set(QStringLiteral("Jan 5, 2010, 2:07:09 PM"));
    channel.live.startReflector();
    channel.live.setStatus(true);
    // Start commands keep coming, as they do while the station's page is open.
    const Timer commands
        = channel.scheduler.repeating(std::chrono::seconds(30), [&] { channel.live.setStatus(true); });

    // The first frame's request starts the clock; every later one ends an upload.
    while (channel.liveRequests < 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QElapsedTimer clock;
    clock.start();
    const int first = channel.liveRequests;
    while (clock.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double elapsed = clock.elapsed() / 1000.0;
    const int frames = channel.liveRequests - first;
    const double rate = frames / elapsed;
    std::printf("%s: %d frames in %.1f s = %.2f frames/s (errors %d, target >= 4.75)\n",
        stamp ? "stamped" : "unstamped", frames, elapsed, rate, channel.live.errorCount());
    reportResult(stamp ? "live frames a second, stamped" : "live frames a second", rate, ">=", 4.75, "%.2f",
        rate >= 4.75);
    std::printf("%s\n", rate >= 4.75 ? "target met" : "TARGET MISSED");
    return rate >= 4.75 ? 0 : 1;
}
