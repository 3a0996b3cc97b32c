// bench-needs: testsupport
// The live stream of the station's own server: the real program with the test
// pattern camera (30 frames a second), signed in to the station service on
// loopback, its stream at the default 10 pictures a second, its viewer limit
// raised to 150. 1, 10 and 100
// viewers on loopback, each counting whole pictures over the same window: the
// slowest viewer's rate, the station's CPU (user+system from /proc) against its
// CPU with 1 viewer, and its memory at 100 against before them; 10 viewers
// beside one that reads 10 KB a second; a lone new viewer's wait for its first
// picture. The floor: a small streamer of this benchmark on one epoll thread,
// sending JPEGs the station made at 10 a second to 100 viewers; the station's
// CPU against that thread's is reported.
//
//   bench_LiveStream [seconds per window] (default 10)
#include "BenchResult.h"
#include "StationRun.h"
#include "StationServiceProcess.h"
#include "StreamPeers.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace StreamPeers;

namespace {
constexpr double rateTarget = 9.5;
constexpr double cpuRatioTarget = 1.5;
constexpr double rssGrowthTargetMb = 20;
constexpr double firstPictureTarget = 0.3;
constexpr int warmUpMs = 2000;
constexpr int firstPictureTries = 5;

quint16 freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// The body of one GET, or empty.
std::string get(quint16 port, const char* target)
{
    const int descriptor = connectTo(port);
    if (descriptor < 0)
        return {};
    const std::string request
        = std::string("GET ") + target + " HTTP/1.1\r\nHost: station\r\nConnection: close\r\n\r\n";
    ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL);
    timeval wait { 5, 0 };
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(descriptor);
    const std::size_t end = answer.find("\r\n\r\n");
    if (answer.compare(0, 12, "HTTP/1.1 200") != 0 || end == std::string::npos)
        return {};
    return answer.substr(end + 4);
}

struct Window {
    double slowestRate = 0;
    double throttledRate = 0;
    double cpuShare = 0;
    double peakRssMb = 0;
};

// Figures over one window, `viewers` counted and `throttled` beside them;
// `cpu` reads the CPU seconds of whoever serves them.
template <typename Cpu>
Window watch(quint16 port, int viewers, int throttled, int seconds, Cpu cpu, qint64 pid)
{
    Viewers watching(port, viewers, throttled);
    QThread::msleep(warmUpMs);
    const std::vector<long> before = watching.counts();
    const double cpuBefore = cpu();
    const double start = monotonicSeconds();
    Window figures;
    while (monotonicSeconds() - start < seconds) {
        QThread::msleep(250);
        if (pid > 0)
            figures.peakRssMb = std::max(figures.peakRssMb, StationRun::residentMb(pid));
    }
    const std::vector<long> after = watching.counts();
    const double elapsed = monotonicSeconds() - start;
    figures.cpuShare = (cpu() - cpuBefore) / elapsed;
    figures.slowestRate = 1e9;
    for (int i = 0; i < viewers + throttled; ++i) {
        const double rate = double(after[i] - before[i]) / elapsed;
        if (i < viewers)
            figures.slowestRate = std::min(figures.slowestRate, rate);
        else
            figures.throttledRate = rate;
    }
    if (watching.connected() < viewers + throttled)
        figures.slowestRate = 0;
    return figures;
}

double firstPictureLongest(quint16 port)
{
    double longest = 0;
    for (int i = 0; i < firstPictureTries; ++i) {
        // Nobody watches before: the stream's clock is off.
        QThread::msleep(500);
        Viewers lone(port, 1);
        for (int waited = 0; waited < 3000 && lone.firstPictureAfter(0) < 0; waited += 5)
            QThread::msleep(5);
        const double seconds = lone.firstPictureAfter(0);
        longest = std::max(longest, seconds < 0 ? 1e9 : seconds);
    }
    return longest;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    StationServiceProcess service;
    const QStringList account = StationRun::signedInAccount(service);
    if (account.isEmpty())
        return 2;
    QTemporaryDir directory;
    const QString settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
    if (!StationRun::writeSettings(settingsFile, service, account)) {
        std::fprintf(stderr, "cannot write the station's settings\n");
        return 2;
    }
    const quint16 port = freePort();
    {
        SettingsStore settings(settingsFile);
        settings.setValue(Keys::SETTS_HTTP_PORT, int(port));
        // Room for the largest crowd beside the default 20.
        settings.setValue(Keys::SETTS_STREAM_VIEWERS, 150);
        settings.flush();
    }
    QProcess station;
    StationRun::start(station, settingsFile, directory.filePath("logs"), { "--no-port-mapping" });
    const qint64 pid = station.processId();
    for (int waited = 0; waited < 30000 && get(port, "/test.cgi") != "OK"; waited += 100)
        QThread::msleep(100);
    if (get(port, "/test.cgi") != "OK") {
        std::fprintf(stderr, "the station's own server did not answer\n");
        return 2;
    }
    QThread::msleep(2000);

    // JPEGs of this camera as the station makes them, for the floor to send.
    std::vector<std::string> jpegs;
    for (int i = 0; i < 30; ++i) {
        const std::string jpeg = get(port, "/");
        if (!jpeg.empty())
            jpegs.push_back(jpeg);
        QThread::msleep(100);
    }
    if (jpegs.empty()) {
        std::fprintf(stderr, "no picture from the station\n");
        return 2;
    }
    std::size_t jpegBytes = 0;
    for (const std::string& jpeg : jpegs)
        jpegBytes += jpeg.size();
    std::printf("station pid %lld, port %u; pictures of about %zu bytes; windows of %d s after %d ms\n", pid,
        port, jpegBytes / jpegs.size(), seconds, warmUpMs);

    const auto stationCpu = [pid] { return StationRun::cpuSeconds(pid); };
    const double firstPicture = firstPictureLongest(port);
    std::printf("first picture to a lone new viewer: %.3f s at most over %d tries\n", firstPicture,
        firstPictureTries);
    const Window one = watch(port, 1, 0, seconds, stationCpu, pid);
    std::printf("1 viewer: %.2f pictures/s, station CPU %.1f %%\n", one.slowestRate, one.cpuShare * 100);
    const Window ten = watch(port, 10, 0, seconds, stationCpu, pid);
    std::printf(
        "10 viewers: slowest %.2f pictures/s, station CPU %.1f %%\n", ten.slowestRate, ten.cpuShare * 100);
    QThread::msleep(1000);
    const double rssBefore = StationRun::residentMb(pid);
    const Window hundred = watch(port, 100, 0, seconds, stationCpu, pid);
    const double rssGrowth = hundred.peakRssMb - rssBefore;
    std::printf("100 viewers: slowest %.2f pictures/s, station CPU %.1f %%, RSS %.1f MB before, %.1f MB at "
                "most (+%.1f)\n",
        hundred.slowestRate, hundred.cpuShare * 100, rssBefore, hundred.peakRssMb, rssGrowth);
    const Window beside = watch(port, 10, 1, seconds, stationCpu, pid);
    std::printf("10 viewers beside one reading 10 KB/s: slowest %.2f pictures/s, the throttled one %.2f\n",
        beside.slowestRate, beside.throttledRate);
    station.terminate();
    station.waitForFinished(10000);

    Streamer floor(jpegs);
    const Window peer = watch(
        floor.port(), 100, 0, seconds, [&floor] { return floor.cpuSeconds(); }, 0);
    const double floorRatio = peer.cpuShare > 0 ? hundred.cpuShare / peer.cpuShare : 0;
    std::printf(
        "epoll streamer, 100 viewers: slowest %.2f pictures/s, CPU %.1f %%; station / streamer %.1f x\n",
        peer.slowestRate, peer.cpuShare * 100, floorRatio);

    const double cpuRatio = one.cpuShare > 0 ? hundred.cpuShare / one.cpuShare : 0;
    bool met = true;
    met = reportResult("stream, slowest of 1 viewer", one.slowestRate, ">=", rateTarget, "%.2f /s",
              one.slowestRate >= rateTarget)
        && met;
    met = reportResult("stream, slowest of 10 viewers", ten.slowestRate, ">=", rateTarget, "%.2f /s",
              ten.slowestRate >= rateTarget)
        && met;
    met = reportResult("stream, slowest of 100 viewers", hundred.slowestRate, ">=", rateTarget, "%.2f /s",
              hundred.slowestRate >= rateTarget)
        && met;
    met = reportResult("stream, station CPU at 100 viewers / at 1", cpuRatio, "<=", cpuRatioTarget, "%.2f ×",
              cpuRatio > 0 && cpuRatio <= cpuRatioTarget)
        && met;
    met = reportResult("stream, station memory growth at 100 viewers", rssGrowth, "<=", rssGrowthTargetMb,
              "%.1f MB", rssGrowth <= rssGrowthTargetMb)
        && met;
    met = reportResult("stream, slowest of 10 beside a 10 KB/s viewer", beside.slowestRate, ">=", rateTarget,
              "%.2f /s", beside.slowestRate >= rateTarget)
        && met;
    met = reportResult("stream, first picture to a new viewer (longest)", firstPicture,
              "<=", firstPictureTarget, "%.3f s", firstPicture <= firstPictureTarget)
        && met;
    // The floor has no target: how far the whole station is from a bare streamer.
    std::printf(
        "result: stream, station CPU / epoll streamer at 100 viewers | %.1f × | reported | -\n", floorRatio);
    return met ? 0 : 1;
}
