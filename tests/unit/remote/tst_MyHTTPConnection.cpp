#include "LogCapture.h"
#include "TestFrameSource.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "remote/MyHTTPConnection.h"
#include "remote/MyHTTPServer.h"

#include <QtTest>

namespace {
// Stands for the current picture in the tables.
const QByteArray jpeg = QByteArrayLiteral("<the current picture>");
const QString none = QStringLiteral("<nothing posted>");

QByteArray basic(const QByteArray& userAndPassword)
{
    return "Basic " + userAndPassword.toBase64();
}
} // namespace

class TestMyHTTPConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<TestFrameSource> frames;
    QStringList posted;

    HttpServerResponse get(const QByteArray& target, const QByteArray& authorization = {})
    {
        HttpServerRequest request;
        request.method = "GET";
        request.target = target;
        if (!authorization.isEmpty())
            request.headers.emplace_back("Authorization", authorization);
        MyHTTPConnection connection(frames->source, *test->settings, test->bus, test->config);
        return connection.respond(request);
    }

private slots:
    void init()
    {
        test = std::make_unique<TestPlatform>();
        test->config.viewerUserName = QStringLiteral("hxiaffqrmrxe");
        frames = std::make_unique<TestFrameSource>(*test);
        frames->frame().swap(TestFrames::gradient(320, 240));
        posted.clear();
        test->bus.addObserver(this, Keys::NOTIF_HTTP_COMMANDS,
            [this](const Notification& n) { posted << n.object.toString(); });
    }
    void cleanup()
    {
        frames.reset();
        test.reset();
    }

    void answersEachEntry_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("frameHeld");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("command");
        QTest::newRow("probe") << QByteArray("/test.cgi") << true << 200 << QByteArray("OK") << none;
        QTest::newRow("probe with a query is the frame")
            << QByteArray("/test.cgi?x=1") << true << 200 << jpeg << none;
        QTest::newRow("probe with a query, no frame")
            << QByteArray("/test.cgi?x=1") << false << 404 << QByteArray() << none;
        QTest::newRow("command with %7C") << QByteArray("/command.cgi?stopbroadcasting%7C42") << true << 200
                                          << QByteArray("OK") << "stopbroadcasting|42";
        QTest::newRow("plus stays") << QByteArray("/command.cgi?a+b") << true << 200 << QByteArray("OK")
                                    << "a+b";
        QTest::newRow("prefix match") << QByteArray("/command.cgiXYZ?startbroadcasting%7C7") << true << 200
                                      << QByteArray("OK") << "startbroadcasting|7";
        QTest::newRow("after a second ? is dropped")
            << QByteArray("/command.cgi?one?two") << true << 200 << QByteArray("OK") << "one";
        QTest::newRow("escapes read as Latin-1") << QByteArray("/command.cgi?caf%E9%c3") << true << 200
                                                 << QByteArray("OK") << QString::fromLatin1("caf\xE9\xC3");
        QTest::newRow("NUL byte kept") << QByteArray("/command.cgi?a%00b") << true << 200 << QByteArray("OK")
                                       << QString::fromLatin1("a\0b", 3);
        QTest::newRow("empty query") << QByteArray("/command.cgi?") << true << 200 << QByteArray("OK") << "";
        QTest::newRow("no query") << QByteArray("/command.cgi") << true << 200 << QByteArray("OK") << none;
        QTest::newRow("bad escape") << QByteArray("/command.cgi?stop%zz") << true << 200 << QByteArray("OK")
                                    << none;
        QTest::newRow("cut escape") << QByteArray("/command.cgi?stop%7") << true << 200 << QByteArray("OK")
                                    << none;
        QTest::newRow("root with a frame") << QByteArray("/") << true << 200 << jpeg << none;
        QTest::newRow("root without a frame") << QByteArray("/") << false << 404 << QByteArray() << none;
        QTest::newRow("any path") << QByteArray("/anything.jpg") << true << 200 << jpeg << none;
        QTest::newRow("any path, no frame")
            << QByteArray("/anything.jpg") << false << 404 << QByteArray() << none;
    }
    void answersEachEntry()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, frameHeld);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, command);
        if (!frameHeld)
            frames->frame().swap(nullptr);
        LogCapture log;
        const HttpServerResponse response = get(target);
        QCOMPARE(response.status, status);
        if (status == 200)
            QCOMPARE(response.body, body == jpeg ? *frames->source.currentJpeg() : body);
        QVERIFY(response.headers.empty());
        QCOMPARE(posted, command == none ? QStringList() : QStringList { command });
        if (command == none && target.startsWith("/command.cgi"))
            QCOMPARE(log.lines().size(), 1);
    }

    void credentials_data()
    {
        QTest::addColumn<QVariant>("secure");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<bool>("served");
        QTest::newRow("protection absent, none given") << QVariant() << QByteArray() << true;
        QTest::newRow("protection off, none given") << QVariant(false) << QByteArray() << true;
        QTest::newRow("on, none given") << QVariant(true) << QByteArray() << false;
        QTest::newRow("on, account name") << QVariant(true) << basic("alice:s3cret") << true;
        QTest::newRow("on, viewer name") << QVariant(true) << basic("hxiaffqrmrxe:s3cret") << true;
        QTest::newRow("on, other name") << QVariant(true) << basic("mallory:s3cret") << false;
        QTest::newRow("on, name differs in case") << QVariant(true) << basic("Alice:s3cret") << false;
        QTest::newRow("on, wrong password") << QVariant(true) << basic("alice:s3cre") << false;
        QTest::newRow("on, malformed header") << QVariant(true) << QByteArray("Basic !!!") << false;
        QTest::newRow("on, other scheme") << QVariant(true) << QByteArray("Bearer abc") << false;
    }
    void credentials()
    {
        QFETCH(QVariant, secure);
        QFETCH(QByteArray, authorization);
        QFETCH(bool, served);
        if (secure.isValid())
            test->settings->setBool(Keys::SETTS_SECURE, secure.toBool());
        else
            test->settings->remove(Keys::SETTS_SECURE);
        test->settings->setValue(Keys::SETTS_USERNAME, "alice");
        test->settings->setValue(Keys::SETTS_PASSWORD, "s3cret");
        for (const QByteArray target : { "/test.cgi", "/command.cgi?stopbroadcasting%7C1", "/" }) {
            const HttpServerResponse response = get(target, authorization);
            QCOMPARE(response.status, served ? 200 : 401);
            if (served && target == "/")
                QCOMPARE(response.body, *frames->source.currentJpeg());
            if (!served) {
                const auto challenge = std::find_if(response.headers.begin(), response.headers.end(),
                    [](const auto& header) { return header.first == "WWW-Authenticate"; });
                QVERIFY(challenge != response.headers.end());
                QVERIFY(challenge->second.startsWith("Basic realm="));
            }
        }
        QCOMPARE(posted.size(), served ? 1 : 0);
    }

    void settingsAreReadForEveryRequest()
    {
        test->settings->setValue(Keys::SETTS_USERNAME, "alice");
        test->settings->setValue(Keys::SETTS_PASSWORD, "one");
        QCOMPARE(get("/test.cgi").status, 200);
        test->settings->setBool(Keys::SETTS_SECURE, true);
        QCOMPARE(get("/test.cgi", basic("alice:one")).status, 200);
        test->settings->setValue(Keys::SETTS_PASSWORD, "two");
        QCOMPARE(get("/test.cgi", basic("alice:one")).status, 401);
        test->settings->setValue(Keys::SETTS_USERNAME, "bob");
        QCOMPARE(get("/test.cgi", basic("alice:two")).status, 401);
        QCOMPARE(get("/test.cgi", basic("bob:two")).status, 200);
    }

    void viewerNameComesFromTheConfiguration()
    {
        test->config.viewerUserName = QStringLiteral("guest");
        test->settings->setBool(Keys::SETTS_SECURE, true);
        test->settings->setValue(Keys::SETTS_PASSWORD, "pw");
        QCOMPARE(get("/test.cgi", basic("guest:pw")).status, 200);
        QCOMPARE(get("/test.cgi", basic("hxiaffqrmrxe:pw")).status, 401);
        // No account name signed in: an empty user name is not it.
        QCOMPARE(get("/test.cgi", basic(":pw")).status, 401);
    }

    void protectionWithoutAStoredPasswordLetsNobodyIn()
    {
        // A password that could not be read back (no secret store) is no password to match.
        test->settings->setBool(Keys::SETTS_SECURE, true);
        test->settings->setValue(Keys::SETTS_USERNAME, "alice");
        test->settings->setValue(Keys::SETTS_PASSWORD, "");
        for (const QByteArray credentials : { "hxiaffqrmrxe:", "alice:", "alice:x" })
            QCOMPARE(get("/test.cgi", basic(credentials)).status, 401);
        QCOMPARE(posted.size(), 0);
    }

    void takesItsPortFromTheSettingsAtConstruction_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("port");
        QTest::newRow("a port") << QVariant(8123) << 8123;
        QTest::newRow("nothing stored") << QVariant() << 0;
        QTest::newRow("above the port range") << QVariant(70000) << 0;
        QTest::newRow("negative") << QVariant(-1) << 0;
    }
    void takesItsPortFromTheSettingsAtConstruction()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, port);
        if (stored.isValid())
            test->settings->setValue(Keys::SETTS_HTTP_PORT, stored);
        MyHTTPServer server(*test->settings, test->bus, test->scheduler, test->config, frames->source);
        QCOMPARE(int(server.port()), port);
        test->settings->setValue(Keys::SETTS_HTTP_PORT, 9000);
        QCOMPARE(int(server.port()), port);
        // Another server beside it reads the setting of its own time.
        MyHTTPServer other(*test->settings, test->bus, test->scheduler, test->config, frames->source);
        QCOMPARE(other.port(), quint16(9000));
    }
};

QTEST_GUILESS_MAIN(TestMyHTTPConnection)
#include "tst_MyHTTPConnection.moc"
