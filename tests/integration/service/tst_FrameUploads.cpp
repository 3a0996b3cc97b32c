// The frame-upload form as it goes over the wire: the grabber's JPEGs go up
// through the live-image and archive clients and the real HTTP client to a
// bare loopback peer, as the form's three parts holding 320 x 240 JPEGs.
#include "FrameChannel.h"
#include "LoopbackHttpServer.h"
#include "MultipartParts.h"

#include <QtTest>

namespace {
// Checks one recorded request against the form that both clients send; only the path differs
// between them. The id part is compared with cam42, so callers must give that same string to their
// FrameChannel.
void verifyFrameUpload(const LoopbackHttpServer::Received& request, const QByteArray& path)
{
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, path);
    // Kept alive: the frames share a connection where the server keeps it.
    QCOMPARE(request.headers.value("connection").toLower(), QByteArray("keep-alive"));
    // The boundary between the parts is named in the content-type header, so the body cannot be
    // split without it.
    const auto parts = multipartParts(request.headers.value("content-type"), request.body);
    // A failed comparison returns from this function, so the indexing below never runs past a
    // short list. It does not return from the calling test, whose loop goes on with the failure
    // recorded.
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
        server.setKeepAlive(true);
        server.setResponder([](const auto&) { return LoopbackHttpServer::keptResponse(200, "OK"); });
        FrameChannel channel(
            1, FrameChannel::loopback(server.port(), server.port()), QStringLiteral("cam42"));
        // A camera of another size: the pictures are scaled on the way.
        channel.frame().swap(TestFrames::gradient(640, 480));
        channel.live.startReflector();
        channel.live.setStatus(true);
        QTRY_VERIFY_WITH_TIMEOUT(server.received.size() >= 4, 20000);
        for (const auto& request : server.received)
            verifyFrameUpload(request, "/webcams2/Reflector");

        channel.live.setStatus(false);
        QTRY_VERIFY_WITH_TIMEOUT(!channel.live.loopRunning(), 20000);
        const size_t uploads = server.received.size();
        QTest::qWait(500);
        QCOMPARE(server.received.size(), uploads);
        QCOMPARE(channel.live.errorCount(), 0);
        QCOMPARE(server.acceptedConnections(), 1);
    }
    void archiveFramesArriveOnTheBeat()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // A minute lasts 50 ms.
        FrameChannel channel(
            1200, FrameChannel::loopback(server.port(), server.port()), QStringLiteral("cam42"));
        channel.test.settings->setValue(Keys::SETTS_ARCHIVE_RATE, 2);
        channel.archive.initArchive();
        channel.archive.startArchive();
        QTRY_VERIFY_WITH_TIMEOUT(server.received.size() >= 2, 20000);
        channel.archive.stopArchive();
        for (const auto& request : server.received)
            verifyFrameUpload(request, "/webcams2/Archive");
        QCOMPARE(channel.archive.errorCount(), 0);
    }
    void aRefusedUploadIsCountedAndTheLoopGoesOn()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        FrameChannel channel(
            1, FrameChannel::loopback(server.port(), server.port()), QStringLiteral("cam42"));
        server.setResponder([](const LoopbackHttpServer::Received&) { return LoopbackHttpServer::hangUp(); });
        channel.live.startReflector();
        channel.live.setStatus(true);
        QTRY_VERIFY_WITH_TIMEOUT(channel.live.errorCount() >= 2, 20000);
        QVERIFY(channel.live.loopRunning());
        channel.live.setStatus(false);
        QTRY_VERIFY_WITH_TIMEOUT(!channel.live.loopRunning(), 20000);
    }
};

QTEST_MAIN(TestFrameUploads)
#include "tst_FrameUploads.moc"
