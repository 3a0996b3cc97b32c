// The station's own server handing out the current frame while the camera
// delivers a new one every 33 ms, against nginx (one worker) serving the same
// JPEG as a static file, both on loopback under the same wrk load.
#include "app/Defaults.h"
#include "capture/CurrentFrame.h"
#include "capture/FrameGrabber.h"
#include "capture/TimestampText.h"
#include "platform/Configuration.h"
#include "platform/NotificationBus.h"
#include "platform/QtScheduler.h"
#include "platform/SettingsStore.h"
#include "remote/ImageDataSource.h"
#include "remote/MyHTTPServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {
constexpr std::chrono::milliseconds frameInterval { 33 };
constexpr double targetRatio = 0.5;
const QStringList wrkLoad { "-t4", "-c32", "-d10s" };

// Noisy camera-like frames; each tick wraps one in a new frame object, which
// the grabber sees as a frame it has not encoded yet.
std::vector<std::shared_ptr<std::vector<quint32>>> noisyPictures(int count)
{
    constexpr int width = 320, height = 240;
    std::vector<std::shared_ptr<std::vector<quint32>>> pictures;
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        auto pixels = std::make_shared<std::vector<quint32>>(width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int shade = (x * 3 + y * 2 + i * 40) % 256;
                const int noise = static_cast<int>(random() % 24);
                (*pixels)[y * width + x] = qRgb(qMin(255, shade + noise), (255 - shade + noise) % 256, (y + noise) % 256);
            }
        }
        pictures.push_back(pixels);
    }
    return pictures;
}

FramePtr wrap(const std::shared_ptr<std::vector<quint32>>& pixels)
{
    auto frame = std::make_shared<Frame>();
    frame->width = 320;
    frame->height = 240;
    frame->stride = 320 * 4;
    frame->pixels = reinterpret_cast<const uint8_t*>(pixels->data());
    frame->storage = pixels;
    return frame;
}

class GrabberSource : public ImageDataSource {
public:
    explicit GrabberSource(FrameGrabber& grabber) : grabber(grabber) { }
    std::optional<QByteArray> captureImageData() override { return grabber.captureImageData(); }
    FrameGrabber& grabber;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Requests per second wrk measured, or a negative value; runs the event loop
// meanwhile so a server in this process keeps serving.
double runWrk(const QString& url)
{
    QProcess wrk;
    QEventLoop loop;
    QObject::connect(&wrk, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    wrk.start(QStringLiteral("wrk"), wrkLoad + QStringList { url });
    if (!wrk.waitForStarted())
        return -1;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const QString output = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    if (output.contains(QLatin1String("Non-2xx")) || output.contains(QLatin1String("Socket errors")))
        std::printf("wrk reported errors for %s:\n%s\n", qPrintable(url), qPrintable(output));
    const auto match = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(output);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

bool waitForListener(quint16 port)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// nginx with one worker serving `jpeg` as /frame.jpg from a temporary folder.
class StaticNginx {
public:
    bool start(const QByteArray& jpeg)
    {
        port = freePort();
        const QString root = directory.path();
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                  | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        QFile frame(directory.filePath("frame.jpg"));
        if (!frame.open(QIODevice::WriteOnly) || frame.write(jpeg) != jpeg.size())
            return false;
        frame.close();
        frame.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        const QString config = QStringLiteral(
            "daemon off;\nmaster_process on;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
            "events { worker_connections 1024; }\n"
            "http {\n  access_log off;\n  keepalive_requests 100000000;\n"
            "  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n  fastcgi_temp_path %1/fastcgi;\n"
            "  server { listen 127.0.0.1:%2; root %1; location / { } }\n}\n")
                                   .arg(root)
                                   .arg(port);
        QFile file(directory.filePath("nginx.conf"));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
            return false;
        file.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("nginx"), { "-p", root, "-c", file.fileName() });
        return process.waitForStarted() && waitForListener(port);
    }
    ~StaticNginx()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/frame.jpg").arg(port); }
    QString log() { return QString::fromLocal8Bit(process.readAll()); }

private:
    QTemporaryDir directory;
    QProcess process;
    quint16 port = 0;
};
// Station and nginx in turn, `runs` times; true when every run met the target.
bool measure(int runs, quint16 stationPort, StaticNginx& nginx, const std::size_t& framesSwapped)
{
    bool met = true;
    for (int run = 0; run < runs; ++run) {
        const std::size_t framesBefore = framesSwapped;
        const double station = runWrk(QStringLiteral("http://127.0.0.1:%1/").arg(stationPort));
        const std::size_t framesShown = framesSwapped - framesBefore;
        const double reference = runWrk(nginx.url());
        const double ratio = reference > 0 ? station / reference : 0;
        std::printf("run %d: station %.0f req/s (%zu frames), nginx %.0f req/s, ratio %.2f\n", run + 1, station,
                    framesShown, reference, ratio);
        met = met && station > 0 && ratio >= targetRatio;
    }
    std::printf("target: ratio >= %.2f: %s\n", targetRatio, met ? "met" : "MISSED");
    return met;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1;
    QTemporaryDir directory;
    SettingsStore settings(directory.filePath("Zelvanor.conf"));
    settings.registerDefaults(Defaults::registered());
    NotificationBus bus;
    Configuration config;
    QtScheduler scheduler;
    CurrentFrame current;
    TimestampText timestamp;
    FrameGrabber grabber(current, settings, scheduler, timestamp, QRectF(0, 0, 320, 240));
    GrabberSource source(grabber);

    const auto pictures = noisyPictures(16);
    current.swap(wrap(pictures[0]));
    const std::optional<QByteArray> sample = grabber.captureImageData();
    if (!sample) {
        std::printf("no JPEG from the grabber\n");
        return 1;
    }
    std::size_t next = 1;
    QTimer camera;
    QObject::connect(&camera, &QTimer::timeout, &camera, [&] { current.swap(wrap(pictures[next++ % pictures.size()])); });
    camera.start(frameInterval);

    std::unique_ptr<MyHTTPServer> server = MyHTTPServer::create(settings, bus, config);
    server->setController(&source);
    QString error;
    if (!server->start(&error)) {
        std::printf("server did not start: %s\n", qPrintable(error));
        return 1;
    }
    StaticNginx nginx;
    if (!nginx.start(*sample)) {
        std::printf("nginx did not start: %s\n", qPrintable(nginx.log()));
        return 1;
    }
    std::printf("JPEG %d bytes; wrk %s; a new frame every %d ms\n", int(sample->size()),
        qPrintable(wrkLoad.join(' ')), int(frameInterval.count()));
    const bool met = measure(runs, server->port(), nginx, next);
    return met ? 0 : 1;
}
