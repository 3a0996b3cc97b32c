// The station's own server over real loopback connections: what a viewer or
// the service's probe sees on the wire.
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
