// Every picture that leaves the station hides the camera's masked areas: the
// built-in test pattern camera runs through the capture control into the frame
// source with four masks stored in its entry, and each JPEG of the live upload
// and the archive upload (to a loopback peer that keeps them all) and of the
// local server's "/" (over real HTTP) is decoded: inside every mask it is one
// solid colour, outside it shows the camera. Stamping goes on and off meanwhile.
#include "FrameChannel.h"
#include "LoopbackHttpServer.h"
#include "MultipartParts.h"
#include "RawHttpClient.h"

#include "capture/CameraData.h"
#include "capture/CaptureControl.h"
#include "capture/PrivacyMasks.h"
#include "platform/QtScheduler.h"
#include "platform/capture/GstCaptureDevices.h"
#include "remote/LocalServer.h"

#include <QtTest>

namespace {
const PrivacyMaskList masks { QRectF(0.05, 0.2, 0.3, 0.3), QRectF(0.6, 0.25, 0.35, 0.2),
    QRectF(0.1, 0.65, 0.25, 0.3), QRectF(0.5, 0.6, 0.2, 0.35) };

// The mask's area less the JPEG blocks (16 x 16 with halved chroma) it only
// partly covers, which mix with the picture beside the mask, and less the
// blocks' outermost pixels, whose colour the decoder blends with the next block's.
QRect wholeBlocks(const QRect& area)
{
    const int left = (area.left() + 15) / 16 * 16;
    const int top = (area.top() + 15) / 16 * 16;
    const int right = (area.right() + 1) / 16 * 16 - 1;
    const int bottom = (area.bottom() + 1) / 16 * 16 - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(2, 2, -2, -2);
}

// Empty when the picture hides every mask; else what is wrong.
QString maskedProblem(const QByteArray& jpeg)
{
    const QImage picture = TestFrames::decodeJpeg(jpeg);
    if (picture.size() != QSize(320, 240))
        return QStringLiteral("not a 320 x 240 JPEG");
    for (const QRectF& mask : masks) {
        const QRect blocks = wholeBlocks(MaskGeometry::toPixels(mask, picture.size()));
        if (blocks.width() < 12 || blocks.height() < 12)
            return QStringLiteral("a mask too small for the test");
        for (int y = blocks.top(); y <= blocks.bottom(); ++y) {
            for (int x = blocks.left(); x <= blocks.right(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                if (qRed(pixel) > 2 || qGreen(pixel) > 2 || qBlue(pixel) > 2)
                    return QStringLiteral("pixel %1,%2 shows %3").arg(x).arg(y).arg(pixel, 8, 16);
            }
        }
    }
    // Outside the masks the camera shows: its bars are bright.
    int bright = 0;
    for (int x = 0; x < 320; x += 4)
        bright += qGray(picture.pixel(x, 190)) > 100 ? 1 : 0;
    return bright > 0 ? QString() : QStringLiteral("no camera picture beside the masks");
}

QByteArray uploadedJpeg(const LoopbackHttpServer::Received& request)
{
    for (const MultipartPart& part : multipartParts(request.headers.value("content-type"), request.body)) {
        if (part.name == "frame")
            return part.body;
    }
    return {};
}
} // namespace

class TestMaskedPicturesLeave : public QObject {
    Q_OBJECT
private slots:
    void everyPictureLeavingHidesTheMasks()
    {
        LoopbackHttpServer live;
        LoopbackHttpServer archive;
        QVERIFY(live.listen() && archive.listen());
        for (LoopbackHttpServer* server : { &live, &archive }) {
            server->setKeepAlive(true);
            server->setResponder([](const auto&) { return LoopbackHttpServer::keptResponse(200, "OK"); });
        }
        // A minute lasts 100 ms, so the archive beats within the test.
        FrameChannel channel(
            600, FrameChannel::loopback(live.port(), archive.port()), QStringLiteral("cam42"));
        SettingsStore& settings = *channel.test.settings;
        channel.frame().swap(nullptr);
        channel.timestamp.set(QStringLiteral("Jan 5, 2010, 2:07:09 PM"));
        settings.setValue(Keys::SETTS_ARCHIVE_RATE, 5);

        GstCaptureDevices cameras(channel.test.bus, true);
        CameraData list(settings);
        list.mydevices = QStringList { QStringLiteral("Test Pattern") };
        list.deviceMonikers = DeviceMonikerList { GstCaptureDevices::testPattern() };
        list.deviceStates = QStringList { QStringLiteral("0") };
        list.setMasks(GstCaptureDevices::testPattern(), masks);
        QVERIFY(list.save());
        // The camera's watchdog and the local server's limits keep real time: sped
        // up, they would find the frames and the requests late.
        QtScheduler realTime;
        const Platform realPlatform { settings, channel.test.bus, realTime, channel.http, channel.test.alerts,
            channel.test.browser, channel.test.config, &cameras };
        CaptureControl capture(
            CaptureControl::Links { list, nullptr, {} }, realPlatform, cameras, channel.frame());
        capture.setSelectedDevice(0);
        QTRY_VERIFY_WITH_TIMEOUT(channel.frame().take() != nullptr, 20000);

        settings.setValue(Keys::SETTS_HTTP_PORT, 0);
        LocalServer server(LocalServer::Environment { realPlatform, channel.frames,
            [] { return std::optional<QString>("127.0.0.1"); }, [] {}, [] {}, [](const char*) {} });
        server.startHTTPServer();
        QVERIFY(server.serverListening());
        const quint16 port = LocalServer::storedPort(settings, "test");

        channel.live.startReflector();
        channel.live.setStatus(true);
        channel.archive.initArchive();
        channel.archive.startArchive();
        QStringList problems;
        int served = 0;
        int asked = 0;
        RawHttpClient viewer(port);
        while (live.received.size() < 20 || archive.received.size() < 3 || served < 20) {
            // Stamped and not in turn: the masks are filled on either way to the encoder.
            settings.setBool(Keys::SETTS_STAMP, asked % 2 == 0);
            const QByteArray answer = viewer.get("/");
            const int bodyStart = answer.indexOf("\r\n\r\n");
            // Without a frame (a camera that stalls under load) nothing leaves.
            QVERIFY2(answer.startsWith("HTTP/1.1 200") || answer.startsWith("HTTP/1.1 404"),
                answer.left(200).constData());
            if (answer.startsWith("HTTP/1.1 200")) {
                const QString problem = maskedProblem(answer.mid(bodyStart + 4));
                if (!problem.isEmpty())
                    problems << QStringLiteral("/: ") + problem;
                ++served;
            }
            QTest::qWait(20);
            QVERIFY2(++asked < 3000, "the pictures did not come");
        }
        channel.live.setStatus(false);
        channel.archive.stopArchive();
        QTRY_VERIFY_WITH_TIMEOUT(!channel.live.loopRunning(), 20000);
        for (const auto* uploads : { &live.received, &archive.received }) {
            for (const auto& request : *uploads) {
                const QString problem = maskedProblem(uploadedJpeg(request));
                if (!problem.isEmpty())
                    problems << QString::fromLatin1(request.target) + QStringLiteral(": ") + problem;
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(channel.live.errorCount(), 0);
        QCOMPARE(channel.archive.errorCount(), 0);
    }
};

QTEST_MAIN(TestMaskedPicturesLeave)
#include "tst_MaskedPicturesLeave.moc"
