#include "FakeXmppStream.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "remote/Jabber.h"

#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {
// A session over a fake stream, with every post it makes recorded.
struct Session {
    // Declared before jabber so that it is destroyed after it, since Jabber is built on this
    // platform.
    TestPlatform test;
    // Not owned here: the fake belongs to the unique_ptr moved into Jabber, so this pointer is
    // good only while jabber lives.
    FakeXmppStream* stream = nullptr;
    std::unique_ptr<Jabber> jabber;
    // Posted values in order, repeats included, because several tests depend on how many times
    // false was posted.
    QList<bool> statuses;
    QStringList messages;
    // Only its address is used, as the identity under which both observers are registered.
    int observer = 0;

    explicit Session(const QString& camId = QStringLiteral("C42"))
    {
        test.settings->setValue(Keys::SETTS_USERNAME, QStringLiteral("kim"));
        test.settings->setValue(Keys::SETTS_PASSWORD, QStringLiteral("pw1"));
        test.settings->setValue(Keys::SETTS_CAM_ID, camId);
        auto fake = std::make_unique<FakeXmppStream>();
        stream = fake.get();
        jabber = std::make_unique<Jabber>(test.platform(), std::move(fake));
        test.bus.addObserver(&observer, Keys::NOTIF_XMPP_STAT,
            [this](const Notification& n) { statuses << n.object.toBool(); });
        test.bus.addObserver(&observer, Keys::NOTIF_XMPP_MSG,
            [this](const Notification& n) { messages << n.object.toString(); });
        ServerDetails details;
        details.xmppDomain = QStringLiteral("xmpp.service.test");
        jabber->setServerDetails(details);
    }
    void start() { jabber->startJabber(); }
    void online()
    {
        start();
        stream->acceptConnection();
        stream->acceptAuthentication();
    }
    static XmppMessage message(const QString& body,
        const QString& from = QStringLiteral("svc@xmpp.service.test/web"),
        const QString& type = QStringLiteral("chat"))
    {
        return XmppMessage { from, type, body, QStringLiteral("<message/>") };
    }
};
} // namespace

class TestJabber : public QObject {
    Q_OBJECT
private slots:
    void startJabberBuildsTheAddressAndConnects()
    {
        LogCapture log;
        Session s;
        s.start();
        QCOMPARE(s.stream->hostName, QStringLiteral("xmpp.service.test"));
        QVERIFY(s.jabber->jid());
        QCOMPARE(s.jabber->jid()->bare(), QStringLiteral("kim@xmpp.service.test"));
        QCOMPARE(s.jabber->jid()->full(), QStringLiteral("kim@xmpp.service.test/C42"));
        QCOMPARE(s.stream->jid->full(), s.jabber->jid()->full());
        QCOMPARE(log.flagOf("Jabber: startJabber: jidString - kim@xmpp.service.test."), Log::Flag::Warning);
        QCOMPARE(log.flagOf("Jabber: signIn"), Log::Flag::Warning);
        QVERIFY(log.contains("Jabber: signIn"));
        QCOMPARE(s.stream->connectCalls, 1);
        QCOMPARE(s.stream->attemptPasswords, QStringList { "pw1" });
        QVERIFY(s.statuses.isEmpty());
        QVERIFY(!s.jabber->signedIn());
    }
    void invalidResourceFailsAtOnce()
    {
        LogCapture log;
        Session s(QStringLiteral("bad\x01id"));
        s.start();
        QVERIFY(!s.jabber->jid());
        QVERIFY(log.contains("Jabber: signIn: Error - no own address."));
        QCOMPARE(log.flagOf("Jabber: signIn: Error - no own address."), Log::Flag::Warning);
        QVERIFY(s.statuses.isEmpty());
        s.test.scheduler.advance(60s);
        QCOMPARE(s.stream->connectCalls, 1);
    }
    void signInWhileConnectedAuthenticates()
    {
        Session s;
        s.start();
        s.stream->acceptConnection();
        s.jabber->signIn();
        QCOMPARE(s.stream->authenticatePasswords, QStringList({ "pw1", "pw1" }));
        QCOMPARE(s.stream->connectCalls, 1);
    }
    void authenticatesOnConnectAndGoesOnline()
    {
        LogCapture log;
        Session s;
        s.start();
        s.test.settings->setValue(Keys::SETTS_PASSWORD, QStringLiteral("pw2"));
        s.stream->acceptConnection();
        QVERIFY(log.contains("Jabber: didConnect: connected, secure = 1"));
        QCOMPARE(s.stream->authenticatePasswords, QStringList { "pw2" });
        s.stream->acceptAuthentication();
        QVERIFY(s.jabber->signedIn());
        QCOMPARE(s.stream->sent.size(), size_t(1));
        QVERIFY(s.stream->sent.at(0) == XmppPresence::Available);
        QCOMPARE(s.statuses, QList<bool> { true });
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("pw1") && !line.contains("pw2"), qPrintable(line));
    }
    void deliversMessageBodies_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("body") << "x"
                              << "svc@xmpp.service.test/web"
                              << "chat" << QStringList { "x" };
        QTest::newRow("untrimmed") << " a|b "
                                   << "svc@xmpp.service.test"
                                   << "chat" << QStringList { " a|b " };
        QTest::newRow("empty body") << ""
                                    << "svc@xmpp.service.test"
                                    << "chat" << QStringList {};
        QTest::newRow("error type") << "x"
                                    << "svc@xmpp.service.test"
                                    << "error" << QStringList { "x" };
        QTest::newRow("subdomain") << "x"
                                   << "bot@cmd.xmpp.service.test/r"
                                   << "normal" << QStringList { "x" };
        QTest::newRow("server itself") << "x"
                                       << ""
                                       << "chat" << QStringList { "x" };
        QTest::newRow("other domain") << "x"
                                      << "svc@elsewhere.test/web"
                                      << "chat" << QStringList {};
        QTest::newRow("look-alike") << "x"
                                    << "svc@evilxmpp.service.test"
                                    << "chat" << QStringList {};
        QTest::newRow("domain in resource") << "x"
                                            << "elsewhere.test/@xmpp.service.test"
                                            << "chat" << QStringList {};
    }
    void deliversMessageBodies()
    {
        QFETCH(QString, body);
        QFETCH(QString, from);
        QFETCH(QString, type);
        QFETCH(QStringList, posted);
        LogCapture log;
        Session s;
        s.online();
        s.stream->receive(Session::message(body, from, type));
        QCOMPARE(s.messages, posted);
        QVERIFY(log.contains("Jabber: didReceiveMessage: message = <message/>"));
        QCOMPARE(log.contains("Jabber: didReceiveMessage: Msg = " + body), !posted.isEmpty());
    }
    void outsideTextIsLoggedEscapedAndCut()
    {
        LogCapture log;
        Session s;
        s.online();
        const QString forged = QStringLiteral("\n[2026-01-01 00:00:00.000] [zelvanor] [error] forged");
        const QString body = "startbroadcasting|C42" + forged + QString(100 * 1024, QLatin1Char('b'));
        XmppMessage message = Session::message(body);
        message.xml = "<message>" + forged + QString(100 * 1024, QLatin1Char('x')) + "</message>";
        s.stream->receive(message);
        s.stream->receive(Session::message("x", "svc@elsewhere.test/web" + forged));
        // What goes on is the text as it came; only the log lines are made safe.
        QCOMPARE(s.messages, QStringList { body });
        QVERIFY(
            log.lines().filter("Jabber: didReceiveMessage: Msg = startbroadcasting|C42\\n[2026-01-01 ").size()
            == 1);
        QCOMPARE(log.firstUnsafeLine(1000), QString());
    }

    void ignoresMessagesFromElsewhereWithAWarning()
    {
        LogCapture log;
        Session s;
        s.online();
        s.stream->receive(Session::message("startbroadcasting|C42", "svc@elsewhere.test/web"));
        const QString line
            = "Jabber: didReceiveMessage: ignored a message from svc@elsewhere.test/web, which is "
              "not on the service's domain xmpp.service.test.";
        QCOMPARE(log.flagOf(line), Log::Flag::Warning);
        QVERIFY(log.contains(line));
    }
    void goOnlineWhileDownStillPostsTrue()
    {
        Session s;
        s.start();
        s.jabber->goOnline();
        QVERIFY(s.stream->sent.empty());
        QCOMPARE(s.statuses, QList<bool> { true });
    }
    void goOfflineKeepsTheStreamUp()
    {
        Session s;
        s.online();
        s.jabber->goOffline();
        QVERIFY(s.stream->isConnected());
        QVERIFY(s.stream->sent.back() == XmppPresence::Unavailable);
        s.jabber->goOnline();
        QVERIFY(s.stream->sent.back() == XmppPresence::Available);
        QCOMPARE(s.stream->authenticatePasswords.size(), 1);
        QCOMPARE(s.statuses, QList<bool>({ true, false, true }));
    }
    void wrongPasswordPostsOneFalseAndNeverRetries()
    {
        LogCapture log;
        Session s;
        s.start();
        s.stream->acceptConnection();
        s.stream->refuseAuthentication();
        QCOMPARE(s.statuses, QList<bool> { false });
        QCOMPARE(
            log.flagOf("Jabber: didNotAuthenticate: authentication failed, invalid user name or password"),
            Log::Flag::Warning);
        s.test.scheduler.advance(120s);
        QCOMPARE(s.stream->connectCalls, 1);
        QVERIFY(!s.jabber->signedIn());
    }
    void aPasswordTheKeyringNeverGaveIsSaidSo()
    {
        LogCapture log;
        TestPlatform test;
        test.secrets.available = false;
        test.settings->setSecretStore(&test.secrets, QStringLiteral("SETTS_PASSWORD"));
        test.settings->setValue(Keys::SETTS_USERNAME, QStringLiteral("kim"));
        test.settings->setValue(Keys::SETTS_CAM_ID, QStringLiteral("C42"));
        auto fake = std::make_unique<FakeXmppStream>();
        FakeXmppStream* stream = fake.get();
        Jabber jabber(test.platform(), std::move(fake));
        ServerDetails details;
        details.xmppDomain = QStringLiteral("xmpp.service.test");
        jabber.setServerDetails(details);
        jabber.startJabber();
        stream->acceptConnection();
        stream->refuseAuthentication();
        QVERIFY(log.contains("Jabber: didNotAuthenticate: authentication failed, no password is available: "
                             "the keyring could not be reached"));
        QVERIFY(!log.contains(
            "Jabber: didNotAuthenticate: authentication failed, invalid user name or password"));
    }
    // With the keyring there but no password in it, the refusal is of no password.
    void noPasswordIsNotBlamedOnTheServer()
    {
        LogCapture log;
        Session s;
        s.test.settings->setValue(Keys::SETTS_PASSWORD, QString());
        s.start();
        s.stream->acceptConnection();
        s.stream->refuseAuthentication();
        QCOMPARE(s.statuses, QList<bool> { false });
        QCOMPARE(log.flagOf("Jabber: didNotAuthenticate: authentication failed, no password is available: "
                            "sign in again"),
            Log::Flag::Warning);
        QVERIFY(log.contains(
            "XmppReconnector: stop: no password is available, so no reconnection is attempted."));
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("refused") && !line.contains("invalid user name or password"),
                qPrintable(line));
    }
    void firstConnectionFailureIsRetriedUntilSignedIn()
    {
        Session s;
        s.start();
        s.stream->drop();
        QCOMPARE(s.statuses, QList<bool> { false });
        s.test.scheduler.advance(XmppReconnector::initialDelay);
        QCOMPARE(s.stream->connectCalls, 2);
        s.stream->drop();
        s.test.scheduler.advance(10s);
        QCOMPARE(s.stream->connectCalls, 3);
        s.stream->acceptConnection();
        s.stream->acceptAuthentication();
        QCOMPARE(s.statuses, QList<bool>({ false, false, true }));
        QVERIFY(s.jabber->signedIn());
        s.test.scheduler.advance(60s);
        QCOMPARE(s.stream->connectCalls, 3);
    }
    void lossPostsTwoFalsesPerFailureThenTrue()
    {
        LogCapture log;
        Session s;
        s.online();
        s.statuses.clear();
        QVERIFY(s.jabber->signedIn());
        s.stream->drop();
        QVERIFY(!s.jabber->signedIn());
        QCOMPARE(s.statuses, QList<bool>({ false, false }));
        QVERIFY(log.contains("Jabber: didDisconnect: disconnected from the server"));
        QVERIFY(log.contains("Jabber: didDetectAccidentalDisconnect: accidental disconnect detected"));

        s.test.scheduler.advance(XmppReconnector::initialDelay);
        QCOMPARE(s.stream->connectCalls, 2);
        QCOMPARE(log.count("Jabber: shouldAttemptReconnect: attempting to reconnect"), 1);
        s.stream->drop();
        QCOMPARE(s.statuses, QList<bool>({ false, false, false, false }));

        s.test.settings->setValue(Keys::SETTS_PASSWORD, QStringLiteral("pw3"));
        s.test.scheduler.advance(10s);
        QCOMPARE(s.stream->connectCalls, 3);
        QCOMPARE(s.stream->attemptPasswords.last(), QStringLiteral("pw3"));
        s.stream->acceptConnection();
        s.stream->acceptAuthentication();
        QCOMPARE(s.statuses, QList<bool>({ false, false, false, false, true }));
        QCOMPARE(s.stream->authenticatePasswords.last(), QStringLiteral("pw3"));
        s.test.scheduler.advance(60s);
        QCOMPARE(s.stream->connectCalls, 3);
    }
    void conflictStopsReconnecting()
    {
        LogCapture log;
        Session s;
        s.online();
        s.statuses.clear();
        s.stream->receiveStreamError(XmppStream::Condition::Conflict, QStringLiteral("<conflict/>"));
        QCOMPARE(log.flagOf("Jabber: didReceiveError: <conflict/>."), Log::Flag::Error);
        QVERIFY(log.contains("Jabber: didReceiveError: <conflict/>."));
        QVERIFY(log.contains("XmppReconnector: stop: another client signed in with the same address, so no "
                             "reconnection is attempted."));
        s.stream->drop();
        QCOMPARE(s.statuses, QList<bool> { false });
        s.test.scheduler.advance(120s);
        QCOMPARE(s.stream->connectCalls, 1);
    }
    // Only the user's word ends the stop; a loss after that is retried as usual.
    void signInAgainAfterAConflictReconnects()
    {
        Session s;
        s.online();
        s.statuses.clear();
        s.stream->receiveStreamError(XmppStream::Condition::Conflict, QStringLiteral("<conflict/>"));
        s.stream->drop();
        QVERIFY(s.jabber->reconnector().isStoppedByConflict());
        s.test.bus.post(Keys::NOTIF_XMPP_SIGN_IN_AGAIN);
        QCOMPARE(s.stream->connectCalls, 2);
        QVERIFY(!s.jabber->reconnector().isStoppedByConflict());
        s.stream->acceptConnection();
        s.stream->acceptAuthentication();
        QCOMPARE(s.statuses, QList<bool>({ false, true }));
        s.stream->drop();
        s.test.scheduler.advance(XmppReconnector::initialDelay);
        QCOMPARE(s.stream->connectCalls, 3);
    }
    // After the machine woke the session's stream is dropped and opened at once.
    void wakingReconnectsAtOnce()
    {
        Session s;
        s.online();
        s.statuses.clear();
        s.test.bus.post(Keys::SYSTEM_DID_WAKE);
        QCOMPARE(s.stream->dropCalls, 1);
        QCOMPARE(s.stream->connectCalls, 2);
        s.stream->acceptConnection();
        s.stream->acceptAuthentication();
        QCOMPARE(s.statuses, QList<bool>({ false, false, true }));
    }
    void otherStreamErrorsAreOnlyLogged()
    {
        LogCapture log;
        Session s;
        s.online();
        s.statuses.clear();
        s.stream->receiveStreamError(XmppStream::Condition::Other, QStringLiteral("<system-shutdown/>"));
        QVERIFY(log.contains("Jabber: didReceiveError: <system-shutdown/>."));
        QVERIFY(s.statuses.isEmpty());
        s.stream->drop();
        s.test.scheduler.advance(XmppReconnector::initialDelay);
        QCOMPARE(s.stream->connectCalls, 2);
    }
};

// Supplies main() with a QCoreApplication and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJabber)
#include "tst_Jabber.moc"
