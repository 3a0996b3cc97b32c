// CPU of an idle station against the bare GStreamer pipeline, measured side
// by side, and the cost of the frame handler's swap.
//
//   bench_IdleStation [seconds per round] [rounds]      (default 10 s, 3 rounds)
//
// The station is the real program on a settings file with the built-in test
// camera saved: 30 frames a second, the preview shown, nobody asking for
// frames (not signed in, so no service starts). Both processes run at once
// and their user+system CPU is read from /proc over the same window.
#include "capture/CameraData.h"
#include "capture/CurrentFrame.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"
#include "platform/capture/GstCaptureDevices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
constexpr double allowedRatio = 1.5;

// utime + stime of a process, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QString prepareSettings(const QTemporaryDir& directory)
{
    const QString file = directory.filePath(QStringLiteral("Zelvanor.conf"));
    SettingsStore settings(file);
    settings.setValue(Keys::SETTS_DEVICES, QStringList { QStringLiteral("My Cam") });
    settings.setValue(Keys::SETTS_DEVICE_STATES, QStringList { QStringLiteral("0") });
    settings.setValue(Keys::SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ GstCaptureDevices::testPattern() }));
    settings.setBool(Keys::SETTS_FIRST_RUN, false);
    settings.flush();
    return file;
}

void start(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        std::exit(2);
    }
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
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir directory;
    const QString settingsFile = prepareSettings(directory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess station, bare;
    station.setProcessEnvironment(environment);
    start(station, QStringLiteral(ZELVANOR_PROGRAM),
          { QStringLiteral("--test-camera"), QStringLiteral("--no-port-mapping"), QStringLiteral("--settings"),
            settingsFile, QStringLiteral("--log-dir"), directory.filePath(QStringLiteral("logs")),
            QStringLiteral("--service-host"), QStringLiteral("127.0.0.1:1") });
    start(bare, QStringLiteral("gst-launch-1.0"),
          { QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("is-live=true"), QStringLiteral("!"),
            QStringLiteral("video/x-raw,width=320,height=240,framerate=30/1"), QStringLiteral("!"),
            QStringLiteral("fakesink") });
    QThread::sleep(3); // start-up is not idling

    std::printf("| round | window | bare pipeline | idle station | ratio |\n|---|---|---|---|---|\n");
    double worst = 0;
    for (int round = 1; round <= rounds; ++round) {
        const double stationBefore = cpuSeconds(station.processId());
        const double bareBefore = cpuSeconds(bare.processId());
        QThread::sleep(seconds);
        const double stationCpu = (cpuSeconds(station.processId()) - stationBefore) / seconds * 100;
        const double bareCpu = (cpuSeconds(bare.processId()) - bareBefore) / seconds * 100;
        const double ratio = bareCpu > 0 ? stationCpu / bareCpu : 0;
        worst = std::max(worst, ratio);
        std::printf("| %d | %d s | %.2f %% | %.2f %% | %.2f × |\n", round, seconds, bareCpu, stationCpu, ratio);
    }
    station.terminate();
    bare.terminate();
    station.waitForFinished(10000);
    bare.waitForFinished(10000);

    std::printf("\nframe handler swap: %.1f ns\n", swapNanoseconds());
    if (worst > allowedRatio) {
        std::printf("idle station above %.1f × the bare pipeline\n", allowedRatio);
        return 1;
    }
    return 0;
}
