// The road of a frame over real HTTP on loopback: the grabber's JPEGs go up
// through the live-image and archive clients and the real HTTP client, and
// arrive as the frame-upload form holding 320 x 240 JPEGs.
#include "LoopbackHttpServer.h"
#include "MultipartParts.h"
#include "ScaledScheduler.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include "app/Keys.h"
#include "capture/CurrentFrame.h"
#include "capture/FrameGrabber.h"
#include "capture/TimestampText.h"
#include "platform/QtHttpClient.h"
#include "service/Archive.h"
#include "service/LiveImage.h"

#include <QtTest>

namespace {
// The controller's part of the road, wired by hand.
struct Station {
    TestPlatform test;
    ScaledScheduler scheduler;
    QtHttpClient http;
    CurrentFrame frame;
    TimestampText timestamp;
    FrameGrabber grabber;
    LiveImage live;
    Archive archive;

    Station(int speedUp, quint16 port)
        : scheduler(speedUp)
        , grabber(frame, *test.settings, scheduler, timestamp, QRectF(0, 0, 320, 240))
        , live(platform())
        , archive(platform())
    {
        const QString portText = QString::number(port);
        const ServerDetails details { "127.0.0.1", portText, "127.0.0.1", portText, "xmpp.test" };
        live.setServerDetails(details);
        archive.setServerDetails(details);
        grabber.setLiveImageSink([this](const QByteArray& jpeg) { live.sendImage(jpeg); });
        grabber.setArchiveSink([this](const QByteArray& jpeg) { archive.sendImage(jpeg); });
        test.bus.addObserver(
            this, Keys::NOTIF_REQ_IMG, [this](const Notification&) { grabber.imageRequest(); });
        test.bus.addObserver(
            this, Keys::NOTIF_REQ_ARC_IMG, [this](const Notification&) { grabber.archiveImageRequest(); });
        test.settings->setValue(Keys::SETTS_FOLDER, QStringLiteral("cam42"));
        frame.swap(TestFrames::gradient(640, 480));
    }
    Platform platform()
    {
        return Platform { *test.settings, test.bus, scheduler, http, test.alerts, test.browser, test.config };
    }
};

void verifyFrameUpload(const LoopbackHttpServer::Received& request, const QByteArray& path)
{
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, path);
    const auto parts = multipartParts(request.headers.value("content-type"), request.body);
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0].name, QByteArray("id"));
    QCOMPARE(parts[0].body, QByteArray("cam42"));
    QCOMPARE(parts[1].name, QByteArray("path"));
    QCOMPARE(parts[1].body, QByteArray("webcams"));
    QCOMPARE(parts[2].name, QByteArray("frame"));
    QCOMPARE(parts[2].fileName, QByteArray("frame.jpg"));
    QCOMPARE(parts[2].contentType, QByteArray("image/jpeg"));
    QCOMPARE(TestFrames::decodeJpeg(parts[2].body).size(), QSize(320, 240));
}
} // namespace

class TestFrameUploads : public QObject {
    Q_OBJECT
private slots:
    void liveFramesReachTheReflectorWhileBroadcasting()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        Station station(1, server.port());
        station.live.startReflector();
        station.live.setStatus(true);
        QTRY_VERIFY_WITH_TIMEOUT(server.received.size() >= 4, 20000);
        for (const auto& request : server.received)
            verifyFrameUpload(request, "/webcams2/Reflector");

        station.live.setStatus(false);
        QTRY_VERIFY_WITH_TIMEOUT(!station.live.loopRunning(), 20000);
        const size_t uploads = server.received.size();
        QTest::qWait(500);
        QCOMPARE(server.received.size(), uploads);
        QCOMPARE(station.live.errorCount(), 0);
    }
    void archiveFramesArriveOnTheBeat()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // A minute lasts 50 ms.
        Station station(1200, server.port());
        station.test.settings->setValue(Keys::SETTS_ARCHIVE_RATE, 2);
        station.archive.initArchive();
        station.archive.startArchive();
        QTRY_VERIFY_WITH_TIMEOUT(server.received.size() >= 2, 20000);
        station.archive.stopArchive();
        for (const auto& request : server.received)
            verifyFrameUpload(request, "/webcams2/Archive");
        QCOMPARE(station.archive.errorCount(), 0);
    }
    void aRefusedUploadIsCountedAndTheLoopGoesOn()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        Station station(1, server.port());
        server.setResponder([](const LoopbackHttpServer::Received&) { return LoopbackHttpServer::hangUp(); });
        station.live.startReflector();
        station.live.setStatus(true);
        QTRY_VERIFY_WITH_TIMEOUT(station.live.errorCount() >= 2, 20000);
        QVERIFY(station.live.loopRunning());
        station.live.setStatus(false);
        QTRY_VERIFY_WITH_TIMEOUT(!station.live.loopRunning(), 20000);
    }
};

QTEST_MAIN(TestFrameUploads)
#include "tst_FrameUploads.moc"
