/*
 * Checks how the real GetServers client builds its one request and sorts what comes back from a
 * fake HTTP client. Five usable lines are posted on the bus as ServerDetails. The exact body
 * "failed" is a refusal and raises an alert, and other answers, like a failed transport, go to the
 * failure handler, which is told whether an answer came. The client does not ask again by itself.
 * Each test sets up the fixture, calls getServers() and then ends the request by hand.
 */
#include "LogCapture.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "service/GetServers.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Unlike a running client, this fixture sends nothing on its own, so a test can still change
// settings before it calls getServers(). Posts and failures are kept in lists, which lets the
// tests check that exactly one of the two happened.
struct Discovery {
    TestPlatform test;
    std::unique_ptr<GetServers> client;
    std::vector<ServerDetails> posted;
    // What the failure handler was told, one entry a call: whether an answer came.
    std::vector<bool> failures;

    Discovery()
    {
        test.settings->setValue(Keys::SETTS_CAM_ID, "C42");
        client = std::make_unique<GetServers>(test.platform());
        // The flag separates an unusable answer (true) from no answer at all (false). A refusal
        // does not call the handler.
        client->setFailureHandler([this](bool answered) { failures.push_back(answered); });
        // The details travel inside a QVariant. If it held another type, value() would give a
        // default-constructed object, so the tests that compare fields also prove the type.
        test.bus.addObserver(this, Keys::NOTIF_GOT_SERVERS,
            [this](const Notification& n) { posted.push_back(n.object.value<ServerDetails>()); });
    }
};
} // namespace

class TestGetServers : public QObject {
    Q_OBJECT
private slots:
    void sendsOneGetWithTheCameraId()
    {
        LogCapture log;
        Discovery discovery;
        discovery.client->getServers();
        QCOMPARE(discovery.test.http.count(), 1);
        const auto& request = discovery.test.http.at(0);
        QCOMPARE(request.method, FakeHttpClient::Method::Get);
        QCOMPARE(request.timeout, 15000ms);
        // Compared in fully encoded form, as the default form of a QUrl may show some characters
        // decoded.
        QCOMPARE(
            request.url.toString(QUrl::FullyEncoded), QString("http://service.test/getServers.php?id=C42"));
        QVERIFY(log.contains("GetServers: buildURL: http://service.test/getServers.php?id=C42"));
    }

    void cameraIdIsEncoded()
    {
        Discovery discovery;
        // Set after the client was created, so this also shows that the id is read when the
        // request is built. Unencoded, the & would end the id at C4 and start a second parameter.
        discovery.test.settings->setValue(Keys::SETTS_CAM_ID, "C4&x=1");
        discovery.client->getServers();
        QCOMPARE(discovery.test.http.at(0).url.toString(QUrl::FullyEncoded),
            QString("http://service.test/getServers.php?id=C4%26x%3D1"));
    }

    void answersPostTheFirstFiveLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("five lines") << QByteArray("img.test\n8081\narc.test\n8082\nxmpp.test") << 200;
        // Lines after the fifth are ignored.
        QTest::newRow("more lines") << QByteArray("img.test\n8081\narc.test\n8082\nxmpp.test\nextra\nmore")
                                    << 200;
        // The HTTP status does not decide: five good lines are posted even with a 500.
        QTest::newRow("error status") << QByteArray("img.test\n8081\narc.test\n8082\nxmpp.test") << 500;
    }
    void answersPostTheFirstFiveLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        Discovery discovery;
        discovery.client->getServers();
        discovery.test.http.finishLast(body, status);
        QCOMPARE(discovery.posted.size(), size_t(1));
        const ServerDetails& details = discovery.posted[0];
        QCOMPARE(details.imgDomain, QString("img.test"));
        QCOMPARE(details.imgPort, QString("8081"));
        QCOMPARE(details.archiveDomain, QString("arc.test"));
        QCOMPARE(details.archivePort, QString("8082"));
        QCOMPARE(details.xmppDomain, QString("xmpp.test"));
        QVERIFY(discovery.test.alerts.shown.empty());
    }

    // Lines stand as they came: nothing is trimmed to make them fit.
    void usableAddressesArePosted_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The ports 1 and 65535 are the two ends of the accepted range.
        QTest::newRow("IPv4") << QByteArray("192.0.2.7\n1\n198.51.100.2\n65535\nxmpp.test");
        QTest::newRow("IPv6 in brackets") << QByteArray("[2001:db8::1]\n8081\n[::1]\n8082\nxmpp.test");
        // Accepted in names: an inner hyphen, a closing dot, capital letters and a single label
        // without a dot.
        QTest::newRow("qualified names") << QByteArray("img-1.example.\n8081\nARC.example\n8082\nx");
    }
    void usableAddressesArePosted()
    {
        QFETCH(QByteArray, body);
        Discovery discovery;
        discovery.client->getServers();
        discovery.test.http.finishLast(body);
        QCOMPARE(discovery.posted.size(), size_t(1));
        // The expected values are cut from the body itself, so any trimming or change of case
        // would show.
        const QList<QByteArray> lines = body.split('\n');
        QCOMPARE(discovery.posted[0].imgDomain, QString(lines[0]));
        QCOMPARE(discovery.posted[0].archivePort, QString(lines[3]));
        QVERIFY(discovery.failures.empty());
    }

    // An answer without usable details is a failure to ask again, not a refusal.
    void unusableAnswersPostNothingAndFail_data()
    {
        // The line column is the first line found wrong, counted from 1. Each body has at least
        // five lines, because a shorter one would fail earlier with a different message.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("line");
        QTest::newRow("error page") << QByteArray("<html>\n<head><title>500</title></head>\n<body>\n"
                                                  "<h1>Internal Server Error</h1>\n</body>\n</html>")
                                    << 500 << 1;
        QTest::newRow("JSON") << QByteArray("{\n\"img\": \"a\",\n\"port\": 1,\n\"x\": 2\n}") << 200 << 1;
        QTest::newRow("random bytes") << QByteArray("\x93\xfe\n\x01\n\xff\n\x80\x80\n\x7f") << 200 << 1;
        // The spaces are not trimmed away, so the first line is refused as a host.
        QTest::newRow("spaces around a host") << QByteArray(" img \n8081\narc\n8082\nx") << 200 << 1;
        // Splitting at the line feed leaves the carriage return on the line, which makes the first
        // host invalid.
        QTest::newRow("CR LF line ends") << QByteArray("img\r\n8081\r\narc\r\n8082\r\nx") << 200 << 1;
        QTest::newRow("a query in a host") << QByteArray("img/x?y=1\n8081\narc\n8082\nx") << 200 << 1;
        QTest::newRow("port zero") << QByteArray("img\n0\narc\n8082\nx") << 200 << 2;
        QTest::newRow("port too high") << QByteArray("img\n8081\narc\n65536\nx") << 200 << 4;
        QTest::newRow("port a word") << QByteArray("img\nhttp\narc\n8082\nx") << 200 << 2;
        QTest::newRow("empty archive host") << QByteArray("img\n8081\n\n8082\nx") << 200 << 3;
        // The closing line feed yields an empty fifth line, so the count is right and the content
        // is what fails.
        QTest::newRow("empty XMPP domain") << QByteArray("img\n8081\narc\n8082\n") << 200 << 5;
        // A DNS label may have at most 63 characters; this one has 64.
        QTest::newRow("label too long")
            << QByteArray("img\n8081\narc\n8082\n" + QByteArray(64, 'a')) << 200 << 5;
        QTest::newRow("hyphen first") << QByteArray("-img\n8081\narc\n8082\nx") << 200 << 1;
    }
    void unusableAnswersPostNothingAndFail()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, line);
        LogCapture log;
        Discovery discovery;
        discovery.client->getServers();
        discovery.test.http.finishLast(body, status);
        QVERIFY(discovery.posted.empty());
        const QString what = line == 2 || line == 4 ? "port number" : "host name or address";
        const QString text
            = QString("GetServers: requestFinished: Server details unusable, line %1 is not a %2.")
                  .arg(line)
                  .arg(what);
        QCOMPARE(log.flagOf(text), Log::Flag::Error);
        QVERIFY(discovery.test.alerts.shown.empty());
        // One call, with true: an answer did arrive, but it could not be used.
        QCOMPARE(discovery.failures, std::vector<bool>({ true }));
    }

    void repliesAreLoggedEscapedAndCut()
    {
        LogCapture log;
        Discovery discovery;
        discovery.client->getServers();
        // The text opens with a line feed and looks like a log entry. Written as it came, it would
        // start a line of its own in the log.
        const QByteArray forged = "\n[2026-01-01 00:00:00.000] [zelvanor] [error] forged\r\x1b";
        discovery.test.http.finishLast("img\n8081\narc\n8082\nxmpp" + forged + QByteArray(100 * 1024, 'z'));
        QCOMPARE(discovery.posted.size(), size_t(1));
        // The added text begins a sixth line, so the fifth is still plain "xmpp" and the details
        // are posted.
        QCOMPARE(discovery.posted[0].xmppDomain, QString("xmpp"));
        // In the log the line feeds, the carriage return and the escape character appear as
        // visible backslash sequences, so the whole reply stays within one entry.
        const QStringList lines = log.lines().filter(
            "GetServers: requestFinished: img\\n8081\\narc\\n8082\\nxmpp\\n[2026-01-01 00:00:00.000] "
            "[zelvanor] [error] forged\\r\\x1bzzz");
        QCOMPARE(lines.size(), 1);
        // The 100 KB of filler is cut and replaced by a note of how much was left out.
        QVERIFY(lines[0].endsWith(" more characters]"));
        QCOMPARE(log.firstUnsafeLine(1000), QString());
    }

    void failedShowsTheAlert()
    {
        LogCapture log;
        Discovery discovery;
        discovery.client->getServers();
        discovery.test.http.finishLast("failed");
        QVERIFY(discovery.posted.empty());
        QCOMPARE(log.flagOf("GetServers: requestFinished: Request for servers failed."), Log::Flag::Error);
        QVERIFY(log.contains("GetServers: requestFinished: failed"));
        // The refusal is final, so the handler, which would lead to another attempt, is not
        // called; the user gets the alert instead.
        QVERIFY(discovery.failures.empty());
        QCOMPARE(discovery.test.alerts.shown.size(), size_t(1));
        const auto& alert = discovery.test.alerts.shown[0];
        QCOMPARE(alert.style, Alerts::Style::Critical);
        QCOMPARE(alert.message, QString("Get Server Error"));
        QCOMPARE(alert.informativeText,
            QString(
                "Unable to retrieve server details from Quorrin. Please contact support - help@site.test"));
    }

    void shortAnswersPostNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The refusal must match exactly. A line feed after it, or a capital F as in the last row,
        // turns it into an ordinary answer with too few lines.
        QTest::newRow("failed and line feed") << QByteArray("failed\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("four lines") << QByteArray("a\nb\nc\nd");
        QTest::newRow("Failed") << QByteArray("Failed");
    }
    void shortAnswersPostNothing()
    {
        QFETCH(QByteArray, body);
        LogCapture log;
        Discovery discovery;
        discovery.client->getServers();
        discovery.test.http.finishLast(body);
        QVERIFY(discovery.posted.empty());
        // Proves that the body was not taken for a refusal, which would also have shown the alert.
        QVERIFY(!log.contains("GetServers: requestFinished: Request for servers failed."));
        QCOMPARE(log.flagOf("GetServers: requestFinished: Server details incomplete, fewer than five lines."),
            Log::Flag::Error);
        // Asked again, like no answer: no alert each time.
        QVERIFY(discovery.test.alerts.shown.empty());
        QCOMPARE(discovery.failures, std::vector<bool>({ true }));
    }

    void transportFailureOnlyLogs()
    {
        LogCapture log;
        Discovery discovery;
        discovery.client->getServers();
        discovery.test.http.failLast("The request timed out", true);
        QVERIFY(discovery.posted.empty());
        QVERIFY(discovery.test.alerts.shown.empty());
        QCOMPARE(log.flagOf("GetServers: requestFailed: Request for servers failed - The request timed out."),
            Log::Flag::Error);
        // The client leaves repeating to its owner: after a failure the count of requests stays at
        // 1.
        QCOMPARE(discovery.test.http.count(), 1);
        QCOMPARE(discovery.failures, std::vector<bool>({ false }));
    }

    void receiverMayDestroyTheClientInsideThePost()
    {
        Discovery discovery;
        int observer = 0;
        discovery.test.bus.addObserver(
            &observer, Keys::NOTIF_GOT_SERVERS, [&](const Notification&) { discovery.client.reset(); });
        // The client is destroyed inside its own post, so it must not use its members once the
        // post returns.
        discovery.client->getServers();
        discovery.test.http.finishLast("a\n1\nc\n2\ne");
        QVERIFY(!discovery.client);
        QCOMPARE(discovery.posted.size(), size_t(1));
    }

    void destructionCancelsTheRequest()
    {
        Discovery discovery;
        discovery.client->getServers();
        discovery.client.reset();
        QVERIFY(discovery.test.http.at(0).cancelled);
        // The answer comes after the cancellation and is addressed by index, as the client is
        // gone. Nothing may be posted from it.
        discovery.test.http.finish(0, "a\n1\nc\n2\ne");
        QVERIFY(discovery.posted.empty());
    }

    void outputJoinsTheFields()
    {
        const ServerDetails details { "a", "b", "c", "d", "e" };
        // Each field but the last is followed by a space and a line feed, so this text is not in
        // the form that the service sends.
        QCOMPARE(details.output(), QString("a \nb \nc \nd \ne"));
    }
};

QTEST_GUILESS_MAIN(TestGetServers)
#include "tst_GetServers.moc"
