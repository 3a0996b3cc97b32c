/*
 * Sends desktop notices over a private D-Bus to a fake daemon and checks what arrives there: the
 * texts, the desktop entry hint and the id of the notice to be replaced. The sender and the daemon
 * have separate named connections to the same bus, so calls travel between them as between two
 * programs. Delivery is asynchronous, so each notice is awaited before the next is sent. A second
 * test sends where nobody answers.
 */
#include "FakeNotificationDaemon.h"
#include "PrivateDbus.h"

#include "platform/FreedesktopNotifications.h"

#include <QtTest>

class TestFreedesktopNotifications : public QObject {
    Q_OBJECT

private slots:
    // A notice replaces the last one of its topic, not another topic's.
    void noticesReachTheDaemon()
    {
        PrivateDbus bus;
        QVERIFY2(bus.start(), qPrintable(bus.error()));
        FakeNotificationDaemon daemon(bus.connect(QStringLiteral("daemon")));
        QVERIFY(daemon.start());
        FreedesktopNotifications notifications(bus.connect(QStringLiteral("station")));
        notifications.notify(
            QStringLiteral("station"), QStringLiteral("Zelvanor is offline"), QStringLiteral("body"));
        QTRY_COMPARE(daemon.notices.size(), size_t(1));
        notifications.notify(
            QStringLiteral("camera"), QStringLiteral("The camera is unavailable"), QString());
        QTRY_COMPARE(daemon.notices.size(), size_t(2));
        notifications.notify(QStringLiteral("station"), QStringLiteral("Zelvanor is back online"), QString());
        QTRY_COMPARE(daemon.notices.size(), size_t(3));

        const auto& first = daemon.notices.at(0);
        QCOMPARE(first.appName, QStringLiteral("Zelvanor"));
        QCOMPARE(first.summary, QStringLiteral("Zelvanor is offline"));
        QCOMPARE(first.body, QStringLiteral("body"));
        // In the notification protocol an id of 0 replaces nothing, so this one opens a new
        // notice.
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("org.zelvanor.Zelvanor"));
        QCOMPARE(daemon.notices.at(1).replacesId, 0u);
        // The third notice has the topic of the first, so it carries the id the daemon gave that
        // one, although the camera's notice came between them.
        QCOMPARE(daemon.notices.at(2).replacesId, first.id);
    }

    void withoutADaemonNothingHappens()
    {
        PrivateDbus bus;
        QVERIFY2(bus.start(), qPrintable(bus.error()));
        auto notifications
            = std::make_unique<FreedesktopNotifications>(bus.connect(QStringLiteral("lonely")));
        notifications->notify(QStringLiteral("station"), QStringLiteral("nobody listens"), QString());
        QTest::qWait(100);
        notifications.reset(); // destroyed with an answer possibly still in flight
        // The socket does not exist, so this connection is never established and the call has no
        // bus to go to.
        FreedesktopNotifications nowhere(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
        nowhere.notify(QStringLiteral("station"), QStringLiteral("no bus"), QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
};

QTEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "tst_FreedesktopNotifications.moc"
