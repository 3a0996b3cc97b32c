#include "FakeXmppStream.h"
#include "LogCapture.h"
#include "ManualScheduler.h"

#include "platform/xmpp/XmppReconnector.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
struct Rig {
    ManualScheduler scheduler;
    FakeXmppStream stream;
    XmppReconnector reconnector { stream, scheduler };
    QSignalSpy accidental { &reconnector, &XmppReconnector::accidentalDisconnect };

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
        rig.scheduler.advance(XmppReconnector::initialDelay - 1ms);
        QCOMPARE(rig.stream.connectCalls, 1);
        rig.scheduler.advance(1ms);
        QCOMPARE(rig.stream.connectCalls, 2);
        // Still connecting at the next tick: no second attempt on top.
        rig.scheduler.advance(10s);
        QCOMPARE(rig.stream.connectCalls, 2);
        rig.stream.drop();
        QCOMPARE(rig.accidental.count(), 2);
        rig.scheduler.advance(10s);
        QCOMPARE(rig.stream.connectCalls, 3);
        rig.stream.acceptConnection();
        rig.stream.acceptAuthentication();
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
        QCOMPARE(asked, 3);
        QCOMPARE(rig.stream.connectCalls, 1);
    }
    void intervalIsConfigurable()
    {
        Rig rig;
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
        rig.scheduler.advance(60s);
        QCOMPARE(rig.stream.connectCalls, 2);
    }
    void neverActsBeforeAFirstAuthentication()
    {
        ManualScheduler scheduler;
        FakeXmppStream stream;
        XmppReconnector reconnector(stream, scheduler);
        QSignalSpy accidental(&reconnector, &XmppReconnector::accidentalDisconnect);
        stream.drop();
        scheduler.advance(60s);
        QCOMPARE(accidental.count(), 0);
        QCOMPARE(stream.connectCalls, 0);
    }
};

QTEST_GUILESS_MAIN(TestXmppReconnector)
#include "tst_XmppReconnector.moc"
