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
        MyHTTPConnection connection(
            frames->source, *test->settings, test->bus, test->config, test->scheduler);
        return connection.respond(request);
    }

    // A guarded station whose handler lives across requests, as the server's does.
    struct Guarded {
        TestMyHTTPConnection& t;
        MyHTTPConnection connection { t.frames->source, *t.test->settings, t.test->bus, t.test->config,
            t.test->scheduler };

        explicit Guarded(TestMyHTTPConnection& owner)
            : t(owner)
        {
            t.test->settings->setBool(Keys::SETTS_SECURE, true);
            t.test->settings->setValue(Keys::SETTS_USERNAME, "alice");
            t.test->settings->setValue(Keys::SETTS_PASSWORD, "s3cret");
        }
        HttpServerResponse get(const char* peer, const QByteArray& userAndPassword)
        {
            HttpServerRequest request;
            request.method = "GET";
            request.target = "/test.cgi";
            request.peerAddress = QHostAddress(QString::fromLatin1(peer));
            if (!userAndPassword.isEmpty())
                request.headers.emplace_back("Authorization", basic(userAndPassword));
            return connection.respond(request);
        }
        // The status, and the Retry-After of a 429.
        QString answer(const char* peer, const QByteArray& userAndPassword)
        {
            const HttpServerResponse response = get(peer, userAndPassword);
            if (response.status != 429)
                return QString::number(response.status);
            for (const auto& header : response.headers) {
                if (header.first == "Retry-After")
                    return QStringLiteral("429 after %1").arg(QString::fromLatin1(header.second));
            }
            return QStringLiteral("429 without Retry-After");
        }
    };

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

    // The server is never recreated here, so each change of protection, password or user name has
    // to take effect at the next request.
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
        // Set after init() created the server, so the name must be read from the configuration at
        // request time. The former name is then refused.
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
        // The first two send an empty password, equal to the stored one, and must still be
        // refused.
        for (const QByteArray credentials : { "hxiaffqrmrxe:", "alice:", "alice:x" })
            QCOMPARE(get("/test.cgi", basic(credentials)).status, 401);
        QCOMPARE(posted.size(), 0);
    }

    void guessingMakesThatSourceWaitOthersGoOn()
    {
        Guarded station(*this);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(station.answer("192.0.2.7", "alice:guess"), QString("401"));
        // The fifth wrong try within a minute still gets its 401; then the source waits.
        QCOMPARE(station.answer("192.0.2.7", "alice:guess"), QString("401"));
        QCOMPARE(station.answer("192.0.2.7", "alice:s3cret"), QString("429 after 1"));
        // Everyone else is served at once, and a wrong try elsewhere counts there.
        QCOMPARE(station.answer("198.51.100.9", "alice:s3cret"), QString("200"));
        QCOMPARE(station.answer("198.51.100.9", "alice:guess"), QString("401"));
        QCOMPARE(station.answer("192.0.2.8", "hxiaffqrmrxe:s3cret"), QString("200"));
        // Each further wrong try doubles the wait, up to 30 s.
        const std::pair<int, int> waitedThenWaits[]
            = { { 1, 2 }, { 2, 4 }, { 4, 8 }, { 8, 16 }, { 16, 30 }, { 30, 30 } };
        for (const auto& [waited, waits] : waitedThenWaits) {
            test->scheduler.advance(std::chrono::seconds(waited));
            QCOMPARE(station.answer("192.0.2.7", "alice:guess"), QString("401"));
            QCOMPARE(station.answer("192.0.2.7", "alice:guess"), QStringLiteral("429 after %1").arg(waits));
        }
        // Waiting out the time lets the right password in, and the source starts afresh.
        test->scheduler.advance(std::chrono::seconds(30));
        QCOMPARE(station.answer("192.0.2.7", "alice:s3cret"), QString("200"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(station.answer("192.0.2.7", "alice:guess"), QString("401"));
        QCOMPARE(station.answer("192.0.2.7", "alice:s3cret"), QString("200"));
    }

    void waitsAreCountedPerSource_data()
    {
        QTest::addColumn<QString>("guesser");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("otherWaits");
        QTest::newRow("other IPv4 address") << "192.0.2.7"
                                            << "192.0.2.8" << false;
        QTest::newRow("the IPv4 address mapped to IPv6") << "192.0.2.7"
                                                         << "::ffff:192.0.2.7" << true;
        QTest::newRow("same IPv6 /64") << "2001:db8:1:2::7"
                                       << "2001:db8:1:2:ffff::1" << true;
        QTest::newRow("other IPv6 /64") << "2001:db8:1:2::7"
                                        << "2001:db8:1:3::7" << false;
    }
    void waitsAreCountedPerSource()
    {
        QFETCH(QString, guesser);
        QFETCH(QString, other);
        QFETCH(bool, otherWaits);
        Guarded station(*this);
        for (int i = 0; i < GuessGuard::triesBeforeWait; ++i)
            station.get(qPrintable(guesser), "alice:guess");
        QCOMPARE(station.get(qPrintable(other), "alice:s3cret").status, otherWaits ? 429 : 200);
    }

    void slowGuessesAndRequestsWithoutCredentialsDoNotWait()
    {
        Guarded station(*this);
        // A browser asks first without credentials: no try.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(station.answer("192.0.2.7", {}), QString("401"));
        // Wrong tries spread over more than a minute never add up to five in one.
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(station.answer("192.0.2.7", "alice:typo"), QString("401"));
            test->scheduler.advance(std::chrono::seconds(16));
        }
        QCOMPARE(station.answer("192.0.2.7", "alice:s3cret"), QString("200"));
    }

    void refusalsAreLoggedOncePerSourceAMinute()
    {
        LogCapture log;
        {
            Guarded station(*this);
            for (int i = 0; i < 100; ++i)
                station.get("192.0.2.7", "alice:guess");
            station.get("198.51.100.9", {});
            station.get("198.51.100.9", "alice:s3cret");
            station.connection.refusedBeforeHandling(431, QHostAddress("198.51.100.9"));
            // The first refusal of each source at once, then one line a minute.
            QCOMPARE(log.lines().filter("MyHTTPServer: refused:"),
                QStringList({ "MyHTTPServer: refused: 1 requests from 192.0.2.7 (401 x1)",
                    "MyHTTPServer: refused: 1 requests from 198.51.100.9 (401 x1)" }));
            test->scheduler.advance(std::chrono::seconds(59));
            QCOMPARE(log.lines().filter("MyHTTPServer: refused:").size(), 2);
            test->scheduler.advance(std::chrono::seconds(1));
            QStringList minute = log.lines().filter("MyHTTPServer: refused:").mid(2);
            minute.sort();
            QCOMPARE(minute,
                QStringList({ "MyHTTPServer: refused: 1 requests from 198.51.100.9 (431 x1)",
                    "MyHTTPServer: refused: 99 requests from 192.0.2.7 (401 x4, 429 x95)" }));
            station.get("192.0.2.7", "alice:guess");
            test->scheduler.advance(std::chrono::seconds(30));
        }
        // What is still counted when the server goes is written then.
        QCOMPARE(log.lines().filter("MyHTTPServer: refused:").mid(4),
            QStringList({ "MyHTTPServer: refused: 1 requests from 192.0.2.7 (401 x1)" }));
        QCOMPARE(log.flagOf("MyHTTPServer: refused: 1 requests from 192.0.2.7 (401 x1)"), Log::Flag::Warning);
    }

    void manySourcesAreRememberedWithinBounds()
    {
        Guarded station(*this);
        LogCapture log;
        const int sources = int(GuessGuard::maxSources) + 100;
        for (int i = 0; i < sources; ++i)
            station.get(qPrintable(QHostAddress(quint32(0x0A000000 + i)).toString()), "alice:guess");
        QVERIFY(log.lines().size() <= int(RefusalLog::maxSources) + 1);
        QVERIFY(log.contains("MyHTTPServer: refused: 1 requests from other sources (401 x1)"));
        test->scheduler.advance(std::chrono::minutes(1));
        QVERIFY(log.lines().size() <= int(RefusalLog::maxSources) + 2);
        // The table forgets the quietest sources, not the right password.
        QCOMPARE(station.answer("10.0.0.1", "alice:s3cret"), QString("200"));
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
