/*
 * Runs the station's XMPP session against a real Prosody process, and in one case against a TCP
 * server that does not speak. The Prosody tests start or prepare a server with the accounts
 * station and service, build a station for it, and judge the outcome by the posted statuses, the
 * log lines, the health row and the host's label and broadcasting flag. Network traffic runs in
 * real time and is awaited with the QTRY macros, while login and reconnection delays run on a
 * ManualScheduler in the tests that create one. With these two clocks, a test has to wait for the
 * stream to become idle before it advances virtual time, or a retry could meet an attempt that is
 * still running.
 */
#include "JabberTestStation.h"
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "ProsodyServer.h"
#include "XmppTestPeer.h"

#include "app/StationHealth.h"
#include "platform/xmpp/QXmppClientStream.h"
#include "platform/xmpp/XmppReconnector.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The resource C42 is the one stationAccount signs in with, so a message to this full address goes
// to that session and not to another client of the same account.
const QString stationJid = QStringLiteral("station@localhost/C42");
// Retries are counted by this text. If the wording in the log changes, the checks for a count of 0
// would pass without proving anything, so the two have to change together.
const QString attemptLine = QStringLiteral("Jabber: shouldAttemptReconnect: attempting to reconnect");
// Past the reconnect facility's first delay and three of its intervals.
constexpr std::chrono::milliseconds severalRetries
    = XmppReconnector::initialDelay + 3 * XmppReconnector::defaultInterval;

using Station = JabberTestStation;

// Neither connected nor trying: a retry would begin an attempt, and say so.
bool isIdle(const XmppStream& stream)
{
    // isConnected alone is also false halfway through an attempt, so both states have to be ruled
    // out before the absence of a retry means something.
    return !stream.isConnected() && !stream.isConnecting();
}

// Port and CA file are read from the server when this is called, so the server has to be prepared
// by then, though it need not be running. With trustTestCa false the account names no CA file, and
// the server's certificate then has no issuer the station accepts.
JabberTestStation::Account stationAccount(
    const ProsodyServer& server, const QString& password, bool trustTestCa = true)
{
    return { "station", password, "C42", "localhost", server.port(),
        trustTestCa ? server.caFile() : QString() };
}

// Returns a running server that knows both accounts, or null after printing the server's error.
// Callers have to check the pointer before they use it, as the tests do with QVERIFY.
std::unique_ptr<ProsodyServer> startServer(ProsodyServer::Options options = {})
{
    auto server = std::make_unique<ProsodyServer>(std::move(options));
    // The order matters: the files are prepared first, then the accounts are added, then the
    // process starts. The chain ends at the first failure, so nothing is started on a half-made
    // setup.
    bool ok = server->prepare() && server->addUser("station", "localhost", "secret")
        && server->addUser("service", "localhost", "svc") && server->start();
    if (!ok)
        qWarning("prosody: %s", qPrintable(server->error()));
    return ok ? std::move(server) : nullptr;
}
} // namespace

// The class keeps no state between tests: each test builds what it needs as locals. They are
// declared in the order server, log, scheduler, station, and since C++ destroys locals in reverse,
// the station is gone before the scheduler and the server it uses.
class TestJabberProsody : public QObject {
    Q_OBJECT
private slots:
    // A skip in initTestCase skips the whole class, so a machine without these programs reports a
    // skip instead of a row of failures.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("prosody").isEmpty()
            || QStandardPaths::findExecutable("openssl").isEmpty())
            QSKIP("prosody and openssl are needed (scripts/setup installs them)");
    }

    // A server that accepts and then never speaks: the watchdog ends the attempt.
    void silentServerIsAbandonedByTheLoginWatchdog()
    {
        QTcpServer silent;
        // Port 0 lets the system pick a free port, which reaches the stream through the
        // configuration below.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        Configuration config;
        config.xmppPort = silent.serverPort();
        ManualScheduler scheduler;
        LogCapture log;
        QXmppClientStream stream(config, scheduler);
        QSignalSpy disconnected(&stream, &XmppStream::disconnected);
        stream.setHostName(QStringLiteral("127.0.0.1"));
        stream.setMyJid(XmppAddress::make(QStringLiteral("station@localhost"), QStringLiteral("C42")));
        QString error;
        QVERIFY(stream.connectToServer(&error));
        // A second call during an attempt is turned down at once with an error and leaves the
        // first attempt running, as the isConnecting check further down confirms.
        QVERIFY(!stream.connectToServer(&error));
        QCOMPARE(error, QStringLiteral("The stream is already connecting or connected"));
        // The connection has to be made in real time before virtual time moves. Otherwise the
        // watchdog could end an attempt that had not reached the server yet, which is a different
        // case.
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
        QVERIFY(stream.isConnecting());
        // Goes to one millisecond before the limit and then over it, which pins the limit exactly.
        // With the 30 seconds the log line names, that is 29,999 ms without a signal and then the
        // last one.
        scheduler.advance(QXmppClientStream::loginTimeout - std::chrono::milliseconds(1));
        QCOMPARE(disconnected.count(), 0);
        scheduler.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 20000);
        QVERIFY(log.contains(
            "QXmppClientStream: connectToServer: not signed in after 30 seconds, attempt aborted"));
        QVERIFY(!stream.isConnecting());
        // The aborted attempt must leave the stream usable: a new one is accepted, unlike the
        // second call above.
        QVERIFY(stream.connectToServer(&error));
    }

    void runsCommandsFromTheServiceDomainOnly()
    {
        ProsodyServer::Options options;
        // The intruder needs a valid account on the same server but in another domain, so that its
        // message is really delivered and the station itself has to turn it down.
        options.domains = QStringList { "localhost", "elsewhere.test" };
        auto server = startServer(options);
        QVERIFY(server && server->addUser("intruder", "elsewhere.test", "bad"));
        LogCapture log;
        Station station(stationAccount(*server, "secret"));
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
        QVERIFY(station.jabber->signedIn());
        QVERIFY(station.jabber->stream().isSecure());

        XmppTestPeer intruder;
        QVERIFY(intruder.signIn("intruder@elsewhere.test", "bad", server->port(), server->caFile()));
        QVERIFY(intruder.sendMessage(stationJid, "changesettings|C42|Evil;0;0;0"));
        // Waiting for this line proves that the message arrived. Without it the label below could
        // be empty just because the command was still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("Jabber: didReceiveMessage: ignored a message from "
                                              "intruder@elsewhere.test/peer, which is not on the service's "
                                              "domain localhost."),
            10000);
        QVERIFY(station.host.label.isEmpty());

        XmppTestPeer service;
        QVERIFY(service.signIn("service@localhost", "svc", server->port(), server->caFile()));
        QVERIFY(service.sendMessage(stationJid, "changesettings|C42|Garden;1;0;YES"));
        QVERIFY(service.sendMessage(stationJid, "startbroadcasting|C42"));
        // The server delivers one sender's messages to one recipient in order, so once the second
        // command has taken effect the first has been handled too, and the label can be compared
        // without another wait.
        QTRY_VERIFY_WITH_TIMEOUT(station.host.broadcasting, 20000);
        QCOMPARE(station.host.label, QStringLiteral("Garden"));
        QVERIFY(log.contains("Jabber: didReceiveMessage: Msg = startbroadcasting|C42"));
        // Exactly one post: the station signed in once, and neither the ignored message nor the
        // commands disturbed the session.
        QCOMPARE(station.statuses, QList<bool> { true });
    }

    // Only the first body of a message is the command; a second one is not acted on.
    void actsOnTheFirstBodyOfAMessage()
    {
        auto server = startServer();
        QVERIFY(server);
        LogCapture log;
        Station station(stationAccount(*server, "secret"));
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
        XmppTestPeer service;
        QVERIFY(service.signIn("service@localhost", "svc", server->port(), server->caFile()));
        QVERIFY(service.sendMessageWithBodies(
            stationJid, { "changesettings|C42|First;1;0;0", "changesettings|C42|Second;1;0;0" }));
        // The wait ends at the first label that appears, so the comparison fails if the second
        // body was the one taken.
        QTRY_VERIFY_WITH_TIMEOUT(!station.host.label.isEmpty(), 20000);
        QCOMPARE(station.host.label, QStringLiteral("First"));
        QVERIFY(log.contains("Jabber: didReceiveMessage: Msg = changesettings|C42|First;1;0;0"));
        // The label alone could not show a second command handled a moment later, so the log is
        // checked for it as well.
        QVERIFY(!log.contains("Jabber: didReceiveMessage: Msg = changesettings|C42|Second;1;0;0"));
    }

    // A huge message (from anyone: its sender is known only once it is parsed)
    // does not hold the main thread: the station closes the stream before
    // the message is whole, signs in again, and the next command works.
    void largeMessageLeavesTheStationResponsive()
    {
        ProsodyServer::Options options;
        // Eight MiB lets the server pass on the 2 MiB message. With a lower limit the server could
        // refuse it itself, and the station's own limit of 65536 bytes would not be tested.
        options.stanzaSizeLimit = 8 * 1024 * 1024;
        auto server = startServer(options);
        QVERIFY(server);
        LogCapture log;
        ManualScheduler scheduler;
        Station station(stationAccount(*server, "secret"), scheduler);
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
        XmppTestPeer service;
        QVERIFY(service.signIn("service@localhost", "svc", server->port(), server->caFile()));

        // A real timer on the main thread: the longest wait between its ticks.
        QElapsedTimer sinceTick;
        qint64 longestGapMs = 0;
        QTimer ticker;
        ticker.setInterval(20);
        // restart returns the milliseconds since the previous tick and starts again from zero. If
        // the event loop is held for 500 ms, the next tick comes late and records a gap of about
        // 500 instead of about 20.
        connect(&ticker, &QTimer::timeout, this,
            [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        // The text begins like a valid startbroadcasting command, so the station would start
        // broadcasting if it acted on it. Its 2,097,152 filler characters are 32 times the 65536
        // bytes the station accepts without a complete stanza.
        const QString huge = QStringLiteral("startbroadcasting|C42|") + QString(2 * 1024 * 1024, 'x');
        QVERIFY(service.sendMessage(stationJid, huge));
        QTRY_VERIFY_WITH_TIMEOUT(!station.online(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(station.jabber->stream()), 20000);
        ticker.stop();
        // Generous: a frozen loop waits seconds; a busy machine some tens of milliseconds.
        QVERIFY2(longestGapMs < 2000, qPrintable(QString::number(longestGapMs)));
        QVERIFY(log.contains("QXmppClientStream: stanzaTooLarge: the server sent more than 65536 bytes "
                             "without completing a stanza; the stream is closed"));

        // The server is still up, so the first retry is enough to sign in again.
        scheduler.advance(XmppReconnector::initialDelay);
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
        // The sign-in succeeded and the host is still not broadcasting, so the cut-off command was
        // neither carried out nor handed over again.
        QVERIFY(!station.host.broadcasting);
        QVERIFY(service.sendMessage(stationJid, "startbroadcasting|C42"));
        QTRY_VERIFY_WITH_TIMEOUT(station.host.broadcasting, 20000);
    }

    // A refused password is final, unlike a server that cannot be reached: one false status is
    // posted and no retry is armed, however far virtual time moves.
    void wrongPasswordStaysOffline()
    {
        auto server = startServer();
        QVERIFY(server);
        LogCapture log;
        ManualScheduler scheduler;
        Station station(stationAccount(*server, "wrong"), scheduler);
        QTRY_VERIFY_WITH_TIMEOUT(!station.statuses.isEmpty(), 20000);
        QVERIFY(
            log.contains("Jabber: didNotAuthenticate: authentication failed, invalid user name or password"));
        // Once the refused attempt has ended, a retry would be logged as its timer fires.
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(station.jabber->stream()), 20000);
        scheduler.advance(severalRetries);
        QCOMPARE(log.count(attemptLine), 0);
        QVERIFY(isIdle(station.jabber->stream()));
        QCOMPARE(station.statuses, QList<bool> { false });
        // The password must not reach the log. The value "wrong" works as a probe because the
        // expected messages say "invalid" and do not contain that word themselves.
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("wrong"), qPrintable(line));
    }

    // A station with no password sends none: the server is not said to have refused one.
    void noPasswordIsNotBlamedOnTheServer()
    {
        auto server = startServer();
        QVERIFY(server);
        LogCapture log;
        ManualScheduler scheduler;
        Station station(stationAccount(*server, ""), scheduler);
        StationHealth health(station.test.bus, [] { return QDateTime(QDate(2026, 3, 1), QTime(14, 2)); });
        QTRY_VERIFY_WITH_TIMEOUT(!station.statuses.isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(station.jabber->stream()), 20000);
        QVERIFY(log.contains(
            "Jabber: didNotAuthenticate: authentication failed, no password is available: sign in again"));
        QVERIFY(log.contains(
            "XmppReconnector: stop: no password is available, so no reconnection is attempted."));
        // These are the words a real refusal or an unreachable server would bring. Checking the
        // whole log keeps the two causes apart there as well as in the health row.
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("refused") && !line.contains("invalid user name or password"),
                qPrintable(line));
        QCOMPARE(health.entry(StationHealth::Area::Xmpp).text,
            QStringLiteral("no account password is available, so none was sent: sign in again"));
        scheduler.advance(severalRetries);
        QCOMPARE(log.count(attemptLine), 0);
    }

    // Follows one station through a lost connection, a failed retry and a successful one. The
    // statuses show when a failure has been fully reported, and the log count shows which attempt
    // is running.
    void comesBackAfterTheServerRestarts()
    {
        auto server = startServer();
        QVERIFY(server);
        LogCapture log;
        ManualScheduler scheduler;
        Station station(stationAccount(*server, "secret"), scheduler);
        const XmppStream& stream = station.jabber->stream();
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);

        server->kill();
        // The test reckons with two false posts for the loss and two more for the failed attempt,
        // hence at least 2 here and at least 4 below. Idle is awaited too, so that the retry
        // starts from a stream at rest.
        QTRY_VERIFY_WITH_TIMEOUT(station.statuses.count(false) >= 2 && isIdle(stream), 20000);
        QVERIFY(!station.online());
        // The first reconnect attempt, after the first delay, fails: two more false posts.
        scheduler.advance(XmppReconnector::initialDelay);
        QCOMPARE(log.count(attemptLine), 1);
        QTRY_VERIFY_WITH_TIMEOUT(station.statuses.count(false) >= 4 && isIdle(stream), 20000);
        QVERIFY(!station.online());
        // The station still has the port from its account, so the same server object is started
        // again and has to listen where it did before.
        QVERIFY(server->start());
        // The next one, an interval later, finds the server back.
        scheduler.advance(XmppReconnector::defaultInterval);
        QCOMPARE(log.count(attemptLine), 2);
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 15000);

        XmppTestPeer service;
        QVERIFY(service.signIn("service@localhost", "svc", server->port(), server->caFile()));
        QVERIFY(service.sendMessage(stationJid, "startbroadcasting|C42"));
        QTRY_VERIFY_WITH_TIMEOUT(station.host.broadcasting, 20000);
    }

    // The station starts while its XMPP server is down (the port closed): the
    // first sign-in is tried again on the reconnection rhythm (on virtual time
    // here, each attempt counted) until the server is up; a refused password
    // ends it.
    void firstSignInWaitsForTheServer_data()
    {
        // Both rows share the wait for the server and part only at the third attempt, the first
        // one that reaches it.
        QTest::addColumn<QString>("password");
        QTest::newRow("right password: online") << "secret";
        QTest::newRow("wrong password: stops at the refusal") << "wrong";
    }
    void firstSignInWaitsForTheServer()
    {
        QFETCH(QString, password);
        // Prepared but not started until later: the account can already be built from its port and
        // CA file, while nothing listens on that port.
        ProsodyServer server;
        QVERIFY2(server.prepare() && server.addUser("station", "localhost", "secret")
                && server.addUser("service", "localhost", "svc"),
            qPrintable(server.error()));
        LogCapture log;
        ManualScheduler scheduler;
        Station station(stationAccount(server, password), scheduler);
        const XmppStream& stream = station.jabber->stream();
        QTRY_VERIFY_WITH_TIMEOUT(!station.statuses.isEmpty() && isIdle(stream), 20000);
        QVERIFY(
            log.contains("XmppReconnector: streamDisconnected: the first sign-in did not reach the server, "
                         "trying again every 10 seconds."));
        // One attempt after the first delay, one more an interval later; each finds the port closed.
        const std::chrono::milliseconds untilNext[]
            = { XmppReconnector::initialDelay, XmppReconnector::defaultInterval };
        // Round 1 advances the first delay less 1 ms and counts 0, then 1 ms more and counts 1.
        // Round 2 does the same with the interval and counts 1, then 2. Virtual time stands still
        // while the real connection fails, so the wait for idle does not shift the next retry.
        for (int attempts = 1; attempts <= 2; ++attempts) {
            scheduler.advance(untilNext[attempts - 1] - 1ms);
            QCOMPARE(log.count(attemptLine), attempts - 1);
            scheduler.advance(1ms);
            QCOMPARE(log.count(attemptLine), attempts);
            QTRY_VERIFY_WITH_TIMEOUT(isIdle(stream), 20000);
        }
        QVERIFY(!station.statuses.contains(true));

        QVERIFY2(server.start(), qPrintable(server.error()));
        scheduler.advance(XmppReconnector::defaultInterval);
        QCOMPARE(log.count(attemptLine), 3);
        // The row with the right password ends inside this block. What follows it is for the
        // refused password.
        if (password == QLatin1String("secret")) {
            QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
            XmppTestPeer service;
            QVERIFY(service.signIn("service@localhost", "svc", server.port(), server.caFile()));
            QVERIFY(service.sendMessage(stationJid, "startbroadcasting|C42"));
            QTRY_VERIFY_WITH_TIMEOUT(station.host.broadcasting, 20000);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains("Jabber: didNotAuthenticate: authentication failed, invalid user name or password"),
            20000);
        // No attempt after the refusal.
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(stream), 20000);
        // The count stays at 3 although the same station kept trying while the port was closed:
        // the refusal replaces the retry rhythm with a stop.
        scheduler.advance(severalRetries);
        QCOMPARE(log.count(attemptLine), 3);
        QVERIFY(!station.statuses.contains(true));
    }

    void untrustedCertificateIsRefused()
    {
        auto server = startServer();
        QVERIFY(server);
        LogCapture log;
        // The password is right, so the missing trust in the test CA is the one thing that can
        // stop this sign-in.
        Station station(stationAccount(*server, "secret", false));
        QTRY_VERIFY_WITH_TIMEOUT(!station.statuses.isEmpty(), 20000);
        QCOMPARE(station.statuses, QList<bool> { false });
        bool sslError = false;
        // Only the start of the line is compared, because the rest is the TLS library's own
        // wording and may differ between machines.
        for (const QString& line : log.lines())
            sslError = sslError || line.startsWith("QXmppClientStream: sslErrors: ");
        QVERIFY(sslError);
    }

    // The server's certificate is outside its dates (as a board without a
    // real-time clock sees it after booting in the past): never accepted,
    // tried again on a growing back-off, and the xmpp row says the clock may
    // be wrong. Once the server shows a valid certificate a retry signs in.
    void certificateOutsideItsDatesIsRetried_data()
    {
        // Both columns are days counted from now: 1 to 3 is a certificate that starts tomorrow,
        // and -3 to -1 one that ended yesterday.
        QTest::addColumn<int>("fromDay");
        QTest::addColumn<int>("toDay");
        QTest::newRow("not valid yet") << 1 << 3;
        QTest::newRow("expired") << -3 << -1;
    }
    void certificateOutsideItsDatesIsRetried()
    {
        QFETCH(int, fromDay);
        QFETCH(int, toDay);
        ProsodyServer server;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The certificate is replaced after prepare and before start, so the server shows the bad
        // dates from its first connection. The CA and the password are right, which leaves the
        // dates as the only reason to fail.
        QVERIFY2(server.prepare() && server.addUser("station", "localhost", "secret")
                && server.addUser("service", "localhost", "svc")
                && server.remakeCertificate({ now.addDays(fromDay), now.addDays(toDay) }) && server.start(),
            qPrintable(server.error()));
        LogCapture log;
        ManualScheduler scheduler;
        Station station(stationAccount(server, "secret"), scheduler);
        StationHealth health(station.test.bus);
        const XmppStream& stream = station.jabber->stream();
        auto row = [&health] { return health.entry(StationHealth::Area::Xmpp).text; };
        QTRY_VERIFY_WITH_TIMEOUT(!station.statuses.isEmpty() && isIdle(stream), 20000);
        QVERIFY2(row().contains("failed verification") && row().contains("the computer's clock may be wrong")
                && row().endsWith("; trying again in 10 s"),
            qPrintable(row()));

        // The first certificate retry comes exactly after its delay, not a millisecond sooner. It
        // fails as well, and the wait in the row grows from 10 to 20 seconds.
        scheduler.advance(XmppReconnector::firstCertificateRetry - 1ms);
        QCOMPARE(log.count(attemptLine), 0);
        scheduler.advance(1ms);
        QCOMPARE(log.count(attemptLine), 1);
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(stream) && row().endsWith("; trying again in 20 s"), 20000);
        QVERIFY(!station.statuses.contains(true));

        // The certificate mended (a clock set, a certificate renewed): the next retry signs in.
        server.kill();
        // The new dates run from yesterday to two days ahead and so include now. The server is
        // stopped before the change and started after it, so that it comes up with the new
        // certificate.
        QVERIFY2(server.remakeCertificate({ now.addDays(-1), now.addDays(2) }) && server.start(),
            qPrintable(server.error()));
        // Twice the first delay is the 20 seconds the row announced, so the second attempt is due
        // now.
        scheduler.advance(2 * XmppReconnector::firstCertificateRetry);
        QCOMPARE(log.count(attemptLine), 2);
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
        QCOMPARE(row(), QStringLiteral("signed in; the service's commands arrive"));
        XmppTestPeer service;
        QVERIFY(service.signIn("service@localhost", "svc", server.port(), server.caFile()));
        QVERIFY(service.sendMessage(stationJid, "startbroadcasting|C42"));
        QTRY_VERIFY_WITH_TIMEOUT(station.host.broadcasting, 20000);
    }

    void serverWithoutTlsIsRefused()
    {
        ProsodyServer::Options options;
        // The password is right and the server is reachable: the station has to give up for lack
        // of TLS and not go on to sign in unencrypted.
        options.tls = false;
        auto server = startServer(options);
        QVERIFY(server);
        LogCapture log;
        Station station(stationAccount(*server, "secret"));
        const QString line
            = QStringLiteral("QXmppClientStream: connectToServer: the server at localhost offers no "
                             "TLS; connection refused");
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), 20000);
        QCOMPARE(log.flagOf(line), Log::Flag::Error);
        QTRY_VERIFY_WITH_TIMEOUT(!station.statuses.isEmpty(), 20000);
        QVERIFY(!station.statuses.contains(true));
    }

    void anotherStationWithTheSameAddressStopsReconnecting()
    {
        auto server = startServer();
        QVERIFY(server);
        LogCapture log;
        ManualScheduler scheduler;
        Station station(stationAccount(*server, "secret"), scheduler);
        // The fixed clock supplies the 14:02 that the row's text has to show at the end.
        StationHealth health(station.test.bus, [] { return QDateTime(QDate(2026, 3, 1), QTime(14, 2)); });
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
        XmppTestPeer twin;
        // The resource C42 makes this the station's full address, which two sessions cannot hold
        // at once. The server keeps the newcomer and ends the station's session.
        QVERIFY(twin.signIn("station@localhost", "secret", server->port(), server->caFile(), "C42"));
        QTRY_VERIFY_WITH_TIMEOUT(!station.online(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("XmppReconnector: stop: another client signed in with the same "
                                              "address, so no reconnection is attempted."),
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(station.jabber->stream()), 20000);
        // If the station retried here it would push the twin out in turn, and two clients that
        // both reconnect would go on replacing each other.
        scheduler.advance(severalRetries);
        QCOMPARE(log.count(attemptLine), 0);
        QVERIFY(!station.online());
        QVERIFY(twin.client().isAuthenticated());
        // The row says what happened, and no retry that is not happening.
        QCOMPARE(health.entry(StationHealth::Area::Xmpp).text,
            QStringLiteral("another client signed in with this camera's address at 14:02; this station stays "
                           "signed out until you choose Sign in again or restart it"));
    }

    // Signing in again takes the address back at once.
    void signingInAgainAfterAConflictReconnects()
    {
        auto server = startServer();
        QVERIFY(server);
        LogCapture log;
        ManualScheduler scheduler;
        Station station(stationAccount(*server, "secret"), scheduler);
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
        XmppTestPeer twin;
        QVERIFY(twin.signIn("station@localhost", "secret", server->port(), server->caFile(), "C42"));
        QTRY_VERIFY_WITH_TIMEOUT(!station.online(), 20000);
        // The request below must find the station stopped by the conflict and its stream idle,
        // because a stream that is still connecting or connected refuses a new attempt.
        QTRY_VERIFY_WITH_TIMEOUT(station.jabber->reconnector().isStoppedByConflict(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(station.jabber->stream()), 20000);
        // Virtual time is not advanced after this post, so the sign-in that follows cannot be a
        // timed retry.
        station.test.bus.post(Keys::NOTIF_XMPP_SIGN_IN_AGAIN);
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 20000);
        QVERIFY(log.contains("XmppReconnector: signInAgain: signing in again as the user asked."));
        // The conflict now goes the other way: the station is the newcomer and the twin loses its
        // session.
        QTRY_VERIFY_WITH_TIMEOUT(!twin.client().isAuthenticated(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestJabberProsody)
#include "tst_JabberProsody.moc"
