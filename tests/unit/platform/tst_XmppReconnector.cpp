/*
 * Drives the reconnector with a fake stream and a hand-moved clock, so waits of minutes pass at
 * once and can be checked to the millisecond. A test brings the stream into a state, lets it drop
 * for some reason, advances the scheduler and counts the connection attempts. What the reconnector
 * does depends on whether there has been a session and on the kind of loss: network losses are
 * retried at a steady interval, certificate failures at growing ones, and refusals end the
 * attempts.
 */
#include "FakeXmppStream.h"
#include "LogCapture.h"
#include "ManualScheduler.h"

#include "platform/xmpp/XmppReconnector.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The reconnector holds on to the stream and the scheduler, and the spy watches the reconnector.
// Members are built in the order they are declared and destroyed in reverse, so this order must
// stay.
struct Rig {
    ManualScheduler scheduler;
    FakeXmppStream stream;
    XmppReconnector reconnector { stream, scheduler };
    QSignalSpy accidental { &reconnector, &XmppReconnector::accidentalDisconnect };

    // Brings the stream through one complete sign-in. The reconnector already exists by then and
    // so learns of the session, and every test using the rig starts with connectCalls at 1.
    Rig()
    {
        stream.jid = XmppAddress::make(QStringLiteral("kim@a.test"), QStringLiteral("C1"));
        QString error;
        stream.connectToServer(&error);
        stream.acceptConnection();
        stream.acceptAuthentication();
    }
};
} // namespace

class TestXmppReconnector : public QObject {
    Q_OBJECT
private slots:
    void firstAttemptShortlyThenEveryInterval()
    {
        Rig rig;
        rig.stream.drop();
        QCOMPARE(rig.accidental.count(), 1);
        QVERIFY(rig.reconnector.isActive());
        // One millisecond short of the delay nothing may have happened; the next one brings the
        // attempt. Together the two steps pin the delay exactly.
        rig.scheduler.advance(XmppReconnector::initialDelay - 1ms);
        QCOMPARE(rig.stream.connectCalls, 1);
        rig.scheduler.advance(1ms);
        QCOMPARE(rig.stream.connectCalls, 2);
        // Still connecting at the next tick: no second attempt on top.
        rig.scheduler.advance(10s);
        QCOMPARE(rig.stream.connectCalls, 2);
        rig.stream.drop();
        // A lost attempt is reported like a lost session once there has been a session, so the
        // count rises although this connection never opened.
        QCOMPARE(rig.accidental.count(), 2);
        rig.scheduler.advance(10s);
        QCOMPARE(rig.stream.connectCalls, 3);
        rig.stream.acceptConnection();
        rig.stream.acceptAuthentication();
        // The retries end with the authentication.
        QVERIFY(!rig.reconnector.isActive());
    }
    void asksBeforeEachAttempt()
    {
        Rig rig;
        int asked = 0;
        rig.reconnector.setReconnectQuery([&] {
            ++asked;
            return false;
        });
        rig.stream.drop();
        rig.scheduler.advance(XmppReconnector::initialDelay + 20s);
        // Asked once after the initial delay and again 10 s and 20 s later. A "no" skips that
        // attempt only and does not end the rhythm.
        QCOMPARE(asked, 3);
        QCOMPARE(rig.stream.connectCalls, 1);
    }
    // After the machine slept the stream, open or not, is dropped and opened at
    // once; a stopped reconnector and one that never had a session stay put.
    void reconnectNowDropsAndConnectsAtOnce_data()
    {
        QTest::addColumn<QString>("before");
        // "drops" counts the accidental disconnects that reconnectNow() itself causes; "connects"
        // is the total of connection calls, including the rig's first one.
        QTest::addColumn<int>("drops");
        QTest::addColumn<int>("connects");
        QTest::newRow("signed in") << "signed in" << 1 << 2;
        // The loss came before the call, so reconnectNow() adds no further accidental disconnect.
        QTest::newRow("waiting to retry") << "lost" << 0 << 2;
        QTest::newRow("another client took the address") << "conflict" << 0 << 1;
    }
    void reconnectNowDropsAndConnectsAtOnce()
    {
        QFETCH(QString, before);
        QFETCH(int, drops);
        QFETCH(int, connects);
        LogCapture log;
        Rig rig;
        if (before == QLatin1String("lost"))
            rig.stream.drop();
        // The stream error has to arrive before the drop: it is what tells the reconnector that
        // this loss must not be answered with a new attempt.
        if (before == QLatin1String("conflict")) {
            rig.stream.receiveStreamError(XmppStream::Condition::Conflict);
            rig.stream.drop();
        }
        rig.reconnector.reconnectNow();
        QCOMPARE(rig.stream.connectCalls, connects);
        // dropCalls leaves out the drops the test plays itself, as the conflict row shows: it has
        // had one and expects 0. In the "lost" row the reconnector still asks for a drop although
        // the stream is already down.
        QCOMPARE(rig.stream.dropCalls, before == QLatin1String("conflict") ? 0 : 1);
        // Signed in gives 1 + 0, lost gives 0 + 1 from the test's own drop, and conflict gives 0:
        // a loss after a conflict is not reported as accidental.
        QCOMPARE(rig.accidental.count(), drops + (before == QLatin1String("lost") ? 1 : 0));
        // The conflict row ends here, since no attempt is under way that could be followed
        // further.
        if (connects == 1)
            return;
        QVERIFY(rig.stream.isConnecting());
        // The attempt at once replaces the planned one; a failure is retried as usual.
        rig.scheduler.advance(XmppReconnector::initialDelay);
        QCOMPARE(rig.stream.connectCalls, 2);
        rig.stream.drop();
        rig.scheduler.advance(XmppReconnector::initialDelay);
        QCOMPARE(rig.stream.connectCalls, 3);
    }
    void neverSignedInStaysPut()
    {
        ManualScheduler scheduler;
        FakeXmppStream stream;
        XmppReconnector reconnector(stream, scheduler);
        // Without an earlier session there is nothing to restore, so the call neither drops nor
        // connects.
        reconnector.reconnectNow();
        QCOMPARE(stream.connectCalls, 0);
        QCOMPARE(stream.dropCalls, 0);
    }
    void intervalIsConfigurable()
    {
        Rig rig;
        // Only the later attempts follow this interval; the first one after a loss still comes
        // after initialDelay.
        rig.reconnector.setTimerInterval(30s);
        rig.stream.drop();
        rig.scheduler.advance(XmppReconnector::initialDelay);
        rig.stream.drop();
        rig.scheduler.advance(29s);
        QCOMPARE(rig.stream.connectCalls, 2);
        rig.scheduler.advance(1s);
        QCOMPARE(rig.stream.connectCalls, 3);
    }
    void refusedPasswordOnReconnectStops()
    {
        LogCapture log;
        Rig rig;
        rig.stream.drop();
        rig.scheduler.advance(XmppReconnector::initialDelay);
        rig.stream.acceptConnection();
        rig.stream.refuseAuthentication();
        QVERIFY(!rig.reconnector.isActive());
        QVERIFY(log.contains(
            "XmppReconnector: stop: the server refused the password, so no reconnection is attempted."));
        // A minute would hold several attempts at the usual interval, so an unchanged count shows
        // that the retries have ended.
        rig.scheduler.advance(60s);
        QCOMPARE(rig.stream.connectCalls, 2);
    }
    // Before a first authentication: a sign-in that did not reach the server
    // is tried on the reconnection rhythm, one rejected by it is not.
    void firstSignInFailure_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("attemptsIn60s");
        // Attempts fall at 0, 2, 12, 22, 32, 42 and 52 s, which makes 7; the next would come at 62
        // s.
        QTest::newRow("refused, lost, timed out or not found") << true << 7;
        QTest::newRow("rejected by the server") << false << 1;
    }
    void firstSignInFailure()
    {
        QFETCH(bool, network);
        QFETCH(int, attemptsIn60s);
        LogCapture log;
        ManualScheduler scheduler;
        FakeXmppStream stream;
        stream.jid = XmppAddress::make(QStringLiteral("kim@a.test"), QStringLiteral("C1"));
        XmppReconnector reconnector(stream, scheduler);
        QSignalSpy accidental(&reconnector, &XmppReconnector::accidentalDisconnect);
        QString error;
        stream.connectToServer(&error);
        for (int second = 0; second < 60; ++second) {
            // Each attempt is lost as soon as it is seen. After a rejection none follows, so the
            // condition stays false and the count stays at 1.
            if (stream.isConnecting())
                stream.drop(network ? XmppStream::Loss::Network : XmppStream::Loss::Rejected);
            scheduler.advance(1s);
        }
        // At once, then 2 s later and every 10 s.
        QCOMPARE(stream.connectCalls, attemptsIn60s);
        // Without a session there was nothing to lose, so the signal stays silent even while the
        // retries run.
        QCOMPARE(accidental.count(), 0);
        QCOMPARE(
            log.count(
                "XmppReconnector: streamDisconnected: the first sign-in did not reach the server, trying "
                "again every 10 seconds."),
            network ? 1 : 0);
    }
    // A certificate that fails verification is never given up on: each retry
    // waits twice as long, up to five minutes; a session resets the wait.
    void certificateFailuresBackOff_data()
    {
        QTest::addColumn<bool>("afterASession");
        QTest::newRow("first sign-in") << false;
        QTest::newRow("reconnecting after a session") << true;
    }
    void certificateFailuresBackOff()
    {
        QFETCH(bool, afterASession);
        LogCapture log;
        ManualScheduler scheduler;
        FakeXmppStream stream;
        stream.jid = XmppAddress::make(QStringLiteral("kim@a.test"), QStringLiteral("C1"));
        XmppReconnector reconnector(stream, scheduler);
        QSignalSpy decided(&reconnector, &XmppReconnector::decided);
        QString error;
        stream.connectToServer(&error);
        if (afterASession) {
            stream.acceptConnection();
            stream.acceptAuthentication();
            stream.drop();
            scheduler.advance(XmppReconnector::initialDelay);
        }
        // 1 for a first sign-in, 2 after a session, where the network loss has already cost one
        // retry. The loop counts from here so that both rows share it.
        const int before = stream.connectCalls;
        // Doubling 160 s would give 320 s, which is cut to 300 s; the second 300 s shows that the
        // wait then stays there.
        const std::chrono::seconds waits[] = { 10s, 20s, 40s, 80s, 160s, 300s, 300s };
        for (int i = 0; i < int(std::size(waits)); ++i) {
            stream.drop(XmppStream::Loss::Certificate);
            QVERIFY(reconnector.isActive());
            QVERIFY(reconnector.isBackingOff());
            QCOMPARE(reconnector.retryDelay(), std::chrono::milliseconds(waits[i]));
            scheduler.advance(waits[i] - 1ms);
            QCOMPARE(stream.connectCalls, before + i);
            scheduler.advance(1ms);
            QCOMPARE(stream.connectCalls, before + i + 1);
        }
        QVERIFY(log.contains("XmppReconnector: streamDisconnected: the server's certificate failed "
                             "verification, trying again in 300 seconds."));
        // One decision for each of the seven certificate losses, plus one for the network loss
        // that opens the second row: 7 or 8.
        QCOMPARE(decided.count(), int(std::size(waits)) + (afterASession ? 1 : 0));

        // Once signed in, the next failure waits the first wait again.
        stream.acceptConnection();
        stream.acceptAuthentication();
        QVERIFY(!reconnector.isActive());
        // With no attempt planned the delay reads as zero.
        QCOMPARE(reconnector.retryDelay(), 0ms);
        stream.drop(XmppStream::Loss::Certificate);
        // Back to 10 s and not 300 s, so the session has cleared the count of failures.
        QCOMPARE(reconnector.retryDelay(), 10000ms);
    }

    void firstSignInRetriesEndAtARefusal_data()
    {
        QTest::addColumn<bool>("passwordRefused");
        QTest::newRow("password refused") << true;
        QTest::newRow("server rejects the connection") << false;
    }
    void firstSignInRetriesEndAtARefusal()
    {
        QFETCH(bool, passwordRefused);
        ManualScheduler scheduler;
        FakeXmppStream stream;
        stream.jid = XmppAddress::make(QStringLiteral("kim@a.test"), QStringLiteral("C1"));
        XmppReconnector reconnector(stream, scheduler);
        QString error;
        stream.connectToServer(&error);
        stream.drop();
        scheduler.advance(XmppReconnector::initialDelay);
        // The network loss has put the reconnector into its retry rhythm before the refusal
        // arrives; the test is about leaving that rhythm again.
        QCOMPARE(stream.connectCalls, 2);
        if (passwordRefused) {
            stream.acceptConnection();
            stream.refuseAuthentication();
        } else {
            // The same stream lost to the network would be tried again; it is the kind of loss
            // that ends the retries.
            stream.drop(XmppStream::Loss::Rejected);
        }
        QVERIFY(!reconnector.isActive());
        scheduler.advance(120s);
        QCOMPARE(stream.connectCalls, 2);
    }
};

QTEST_GUILESS_MAIN(TestXmppReconnector)
#include "tst_XmppReconnector.moc"
