// A service that answers every request with HTTP 500, over real HTTP on
// loopback: the heartbeat, the two frame uploads and the reachability check
// each count the answer as a failure, never as a success.
#include "FrameChannel.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "platform/http/StationHttpClient.h"
#include "service/Heartbeat.h"
#include "service/RemoteCheck.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
constexpr int waitMs = 10000;
// The common end of the messages: heartbeat, live upload and archive each log it behind a prefix
// of their own.
const QString failure = QStringLiteral("The service answered with HTTP status 500");

// The responder keeps its own copy of the body, because it is called long after this function has
// returned.
void answerWith500(LoopbackHttpServer& server, const QByteArray& body = "error")
{
    server.setResponder(
        [body](const LoopbackHttpServer::Received&) { return LoopbackHttpServer::response(500, body); });
}
} // namespace

class TestErrorStatusAnswers : public QObject {
    Q_OBJECT
private slots:
    void heartbeatAnsweredWith500Fails()
    {
        LogCapture log;
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        answerWith500(server);
        TestPlatform test;
        test.config.serviceHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
        StationHttpClient http;
        Heartbeat heartbeat(Platform {
            *test.settings, test.bus, test.scheduler, http, test.alerts, test.browser, test.config });
        heartbeat.sendHeartbeat();
        const QString line = "Heartbeat: requestFailed: Heartbeat error = " + failure;
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), waitMs);
        QCOMPARE(log.flagOf(line), Log::Flag::Error);
        QVERIFY(!log.contains("Heartbeat: requestFinished: Heartbeat OK."));
        // The chain goes on as after any failure.
        QCOMPARE(test.scheduler.pendingCount(), 1);
        QCOMPARE(test.scheduler.nextDue(), 120000ms);

        heartbeat.saveSettingsHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains("Heartbeat: ignoreRequestFailed: Heartbeat error = " + failure), waitMs);
        QVERIFY(!log.contains("Heartbeat: ignoreRequestFinished: Ignore response."));
    }

    void liveUploadAnsweredWith500IsCountedAndTheLoopGoesOn()
    {
        LogCapture log;
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        answerWith500(server);
        FrameChannel channel(
            1, FrameChannel::loopback(server.port(), server.port()), QStringLiteral("cam42"));
        channel.live.startReflector();
        channel.live.setStatus(true);
        QTRY_VERIFY_WITH_TIMEOUT(channel.live.errorCount() >= 2, waitMs);
        QVERIFY(channel.live.loopRunning());
        QVERIFY(log.contains("LiveImage: requestFailed: Reflector error (0) = " + failure));
        channel.live.setStatus(false);
        QTRY_VERIFY_WITH_TIMEOUT(!channel.live.loopRunning(), waitMs);
    }

    void archiveUploadAnsweredWith500Fails()
    {
        LogCapture log;
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        answerWith500(server);
        // A minute lasts 50 ms.
        FrameChannel channel(
            1200, FrameChannel::loopback(server.port(), server.port()), QStringLiteral("cam42"));
        channel.test.settings->setValue(Keys::SETTS_ARCHIVE_RATE, 1);
        channel.archive.initArchive();
        channel.archive.startArchive();
        QTRY_VERIFY_WITH_TIMEOUT(channel.archive.errorCount() >= 1, waitMs);
        channel.archive.stopArchive();
        QVERIFY(log.contains("Archive: requestFailed: Reflector error (0) = " + failure));
        QVERIFY(!log.contains("Archive: requestFinished: error"));
    }

    void reachabilityAnsweredWith500IsRetriedThenOff()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // A body that, read as an answer, would say "reachable".
        answerWith500(server, "Internal Server Error");
        TestPlatform test;
        test.config.serviceHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
        QStringList posted;
        for (const char* name : { Keys::NOTIF_REMOTE_CHECK, Keys::NOTIF_REMOTE_CHECK2 }) {
            test.bus.addObserver(&posted, name,
                [&posted](const Notification& n) { posted << n.name + '=' + n.object.toString(); });
        }
        StationHttpClient http;
        RemoteCheck check(Platform {
            *test.settings, test.bus, test.scheduler, http, test.alerts, test.browser, test.config });
        check.checkRemoteConn();
        QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 2, waitMs);
        QCOMPARE(posted,
            QStringList({ "NOTIF_REMOTE_CHECK=REMOTE_CHECK_OFF", "NOTIF_REMOTE_CHECK2=REMOTE_CHECK_OFF" }));
        QCOMPARE(server.received.size(), size_t(3));
        QCOMPARE(check.errorCount(), 3);
    }
};

QTEST_MAIN(TestErrorStatusAnswers)
#include "tst_ErrorStatusAnswers.moc"
