// The station's own server over real loopback connections: what a viewer or
// the service's probe sees on the wire.
#include "LogCapture.h"
#include "RawHttpClient.h"
#include "TestFrameSource.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "remote/MyHTTPServer.h"

#include <QtTest>

class TestMyHTTPServer : public QObject {
    Q_OBJECT
    TestPlatform test;
    TestFrameSource frames { test };
    std::unique_ptr<MyHTTPServer> server;
    QStringList posted;

private slots:
    void init()
    {
        server = std::make_unique<MyHTTPServer>(
            *test.settings, test.bus, test.scheduler, test.config, frames.source);
        QString error;
        QVERIFY2(server->start(&error), qPrintable(error));
        QVERIFY(server->port() != 0);
        test.bus.addObserver(this, Keys::NOTIF_HTTP_COMMANDS,
            [this](const Notification& n) { posted << n.object.toString(); });
    }
    void cleanup()
    {
        test.bus.removeObserver(this);
        server.reset();
        posted.clear();
        test.settings->remove(Keys::SETTS_SECURE);
    }

    void servesProbeCommandAndFrameOnOneConnection()
    {
        frames.frame().swap(TestFrames::gradient(320, 240));
        RawHttpClient client(server->port());
        const QByteArray probe = client.get("/test.cgi");
        QVERIFY2(probe.startsWith("HTTP/1.1 200 "), probe.constData());
        QVERIFY(probe.contains("\r\nContent-Length: 2\r\n"));
        QVERIFY(!probe.toLower().contains("content-type"));
        QVERIFY(probe.endsWith("\r\n\r\nOK"));
        QVERIFY(client.get("/command.cgi?stopbroadcasting%7C5").endsWith("\r\n\r\nOK"));
        QCOMPARE(posted, QStringList { "stopbroadcasting|5" });
        const QByteArray frame = client.get("/");
        QVERIFY(frame.startsWith("HTTP/1.1 200 "));
        QVERIFY(frame.endsWith("\r\n\r\n" + *frames.source.currentJpeg()));
        QVERIFY(!frame.toLower().contains("content-type"));
        frames.frame().swap(nullptr);
        QVERIFY(client.get("/anything.jpg").startsWith("HTTP/1.1 404 "));
    }

    void protectionAnswers401WithABasicChallenge()
    {
        test.settings->setBool(Keys::SETTS_SECURE, true);
        test.settings->setValue(Keys::SETTS_USERNAME, "alice");
        test.settings->setValue(Keys::SETTS_PASSWORD, "s3cret");
        RawHttpClient client(server->port());
        const QByteArray refused = client.get("/test.cgi");
        QVERIFY2(refused.startsWith("HTTP/1.1 401 "), refused.constData());
        QVERIFY(refused.contains("\r\nWWW-Authenticate: Basic realm="));
        const QByteArray accepted = client.get(
            "/test.cgi", "Authorization: Basic " + QByteArray("alice:s3cret").toBase64() + "\r\n");
        QVERIFY2(accepted.startsWith("HTTP/1.1 200 "), accepted.constData());
        // A change applies from the next request on, on the same connection too.
        test.settings->setBool(Keys::SETTS_SECURE, false);
        QVERIFY(client.get("/test.cgi").startsWith("HTTP/1.1 200 "));
        test.settings->setBool(Keys::SETTS_SECURE, true);
        QVERIFY(client.get("/test.cgi").startsWith("HTTP/1.1 401 "));
    }

    void guessingGets429WhileOtherViewersGetIn()
    {
        test.settings->setBool(Keys::SETTS_SECURE, true);
        test.settings->setValue(Keys::SETTS_USERNAME, "alice");
        test.settings->setValue(Keys::SETTS_PASSWORD, "s3cret");
        LogCapture log;
        const QByteArray wrong = "Authorization: Basic " + QByteArray("alice:guess").toBase64() + "\r\n";
        const QByteArray right = "Authorization: Basic " + QByteArray("alice:s3cret").toBase64() + "\r\n";
        RawHttpClient guesser(server->port(), QHostAddress("127.0.0.1"));
        for (int i = 0; i < 5; ++i)
            QVERIFY(guesser.get("/test.cgi", wrong).startsWith("HTTP/1.1 401 "));
        const QByteArray waiting = guesser.get("/test.cgi", right);
        QVERIFY2(waiting.startsWith("HTTP/1.1 429 Too Many Requests\r\n"), waiting.constData());
        QVERIFY(waiting.contains("\r\nRetry-After: 1\r\n"));
        // The answer holds nothing open: the same connection is served again.
        QVERIFY(guesser.get("/test.cgi", right).startsWith("HTTP/1.1 429 "));
        RawHttpClient viewer(server->port(), QHostAddress("127.0.0.2"));
        QVERIFY(viewer.get("/test.cgi", right).endsWith("\r\n\r\nOK"));
        test.scheduler.advance(std::chrono::seconds(1));
        QVERIFY(guesser.get("/test.cgi", right).endsWith("\r\n\r\nOK"));
        QVERIFY(log.contains("MyHTTPServer: refused: 1 requests from 127.0.0.1 (401 x1)"));
        test.scheduler.advance(std::chrono::minutes(1));
        QVERIFY(log.contains("MyHTTPServer: refused: 6 requests from 127.0.0.1 (401 x4, 429 x2)"));
    }

    void requestsRefusedBeforeTheHandlerAreLogged_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("malformed") << QByteArray("NONSENSE\r\n\r\n") << 400;
        QTest::newRow("body too large")
            << QByteArray("POST / HTTP/1.1\r\nHost: s\r\nContent-Length: 999999999\r\n\r\n") << 413;
        QTest::newRow("head too large")
            << "GET / HTTP/1.1\r\nHost: s\r\nX-Filler: " + QByteArray(64 * 1024, 'x') + "\r\n\r\n"
            << 431;
    }
    void requestsRefusedBeforeTheHandlerAreLogged()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        LogCapture log;
        for (int i = 0; i < 3; ++i) {
            RawHttpClient client(server->port());
            client.send(request);
            const QByteArray answer = client.response();
            QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + " "),
                answer.left(200).constData());
        }
        // One line at once, the rest a minute later.
        const QString first
            = QStringLiteral("MyHTTPServer: refused: 1 requests from 127.0.0.1 (%1 x1)").arg(status);
        QVERIFY(QTest::qWaitFor([&] { return log.contains(first); }, 5000));
        test.scheduler.advance(std::chrono::minutes(1));
        QVERIFY(log.contains(
            QStringLiteral("MyHTTPServer: refused: 2 requests from 127.0.0.1 (%1 x2)").arg(status)));
    }

    void stopDropsConnections()
    {
        RawHttpClient client(server->port());
        QVERIFY(client.get("/test.cgi").endsWith("OK"));
        server->stop();
        QVERIFY(QTest::qWaitFor(
            [&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }, 10000));
        QVERIFY(!server->isListening());
    }
};

QTEST_GUILESS_MAIN(TestMyHTTPServer)
#include "tst_MyHTTPServer.moc"
