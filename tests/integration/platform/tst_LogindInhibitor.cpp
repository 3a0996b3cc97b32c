/*
 * Runs LogindInhibitor against a FakeLogind on a private D-Bus, so the machine's own session is
 * not involved. init() starts a new bus and a new fake for each test; a test then starts the fake,
 * or leaves it out to see what happens without a service. Calls and answers travel over the bus,
 * so the tests poll isHeld(), calls() and released() while the event loop runs.
 */
#include "FakeLogind.h"
#include "LogCapture.h"
#include "PrivateDbus.h"

#include "platform/LogindInhibitor.h"

#include <QtTest>

#include <memory>

class TestLogindInhibitor : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateDbus> bus;
    std::unique_ptr<FakeLogind> logind;
    int connections = 0;

    // Qt keeps D-Bus connections by name, so the shared counter gives each a fresh one, across
    // tests too: the first test gets logind1 and then station2.
    QDBusConnection station() { return bus->connect(QStringLiteral("station%1").arg(++connections)); }

private slots:
    void init()
    {
        bus = std::make_unique<PrivateDbus>();
        QVERIFY2(bus->start(), qPrintable(bus->error()));
        logind = std::make_unique<FakeLogind>(bus->connect(QStringLiteral("logind%1").arg(++connections)));
    }
    void cleanup()
    {
        // The fake was built on a connection from the bus, so it goes first.
        logind.reset();
        bus.reset();
    }

    void heldUntilReleased()
    {
        QVERIFY(logind->start());
        LogindInhibitor inhibitor(station());
        inhibitor.hold(QStringLiteral("Broadcasting the webcam \"Garden\""));
        // Comes before the first answer and must not cause a second call; the reason checked below
        // is still the first one.
        inhibitor.hold(QStringLiteral("asked again while asking"));
        QTRY_VERIFY(inhibitor.isHeld());
        QCOMPARE(logind->calls().size(), size_t(1));
        const FakeLogind::Call& call = logind->calls().front();
        QCOMPARE(call.what, QStringLiteral("sleep:idle"));
        QCOMPARE(call.who, QStringLiteral("Zelvanor"));
        QCOMPARE(call.why, QStringLiteral("Broadcasting the webcam \"Garden\""));
        QCOMPARE(call.mode, QStringLiteral("block"));
        inhibitor.hold(QStringLiteral("asked again while held"));
        // The count is already one here, so a stray second call needs time to show itself.
        QTest::qWait(50);
        QCOMPARE(logind->calls().size(), size_t(1));
        QVERIFY(!logind->released(0));

        inhibitor.release();
        // The inhibitor's own state changes at once, while the fake sees the release only later
        // and is polled.
        QVERIFY(!inhibitor.isHeld());
        QTRY_VERIFY(logind->released(0));
        inhibitor.hold(QStringLiteral("online again"));
        QTRY_VERIFY(inhibitor.isHeld());
        QCOMPARE(logind->calls().size(), size_t(2));
    }

    void destroyedWhileHeldReleases()
    {
        QVERIFY(logind->start());
        auto inhibitor = std::make_unique<LogindInhibitor>(station());
        inhibitor->hold(QStringLiteral("quitting"));
        QTRY_VERIFY(inhibitor->isHeld());
        inhibitor.reset();
        QTRY_VERIFY(logind->released(0));
    }

    // An answer that comes after the release is let go at once.
    void releasedWhileAsking()
    {
        QVERIFY(logind->start());
        logind->holdAnswers = true;
        LogindInhibitor inhibitor(station());
        inhibitor.hold(QStringLiteral("going offline soon"));
        // The call must have arrived before the release, or the test would not cover the time
        // between question and answer.
        QTRY_COMPARE(logind->calls().size(), size_t(1));
        inhibitor.release();
        logind->answerHeldCalls();
        QTRY_VERIFY(logind->released(0));
        QVERIFY(!inhibitor.isHeld());
    }

    void withoutLogindOneLineAndNothingHeld()
    {
        LogCapture log;
        LogindInhibitor inhibitor(station()); // no logind on this bus
        // The second round asks afresh after a release, and the log must still hold a single line.
        for (int round = 0; round < 2; ++round) {
            inhibitor.hold(QStringLiteral("no logind"));
            QTRY_COMPARE(
                log.lines().filter(QStringLiteral("LogindInhibitor: logind cannot be reached")).size(), 1);
            inhibitor.release();
        }
        QTest::qWait(50);
        QCOMPARE(log.lines().filter(QStringLiteral("LogindInhibitor: logind cannot be reached")).size(), 1);
        QVERIFY(!inhibitor.isHeld());
    }

    void withoutABusOneLine()
    {
        LogCapture log;
        LogindInhibitor inhibitor(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
        inhibitor.hold(QStringLiteral("no bus"));
        inhibitor.hold(QStringLiteral("no bus"));
        // No waiting here: without a connection the failure is logged within hold() itself, once
        // for the two calls.
        QCOMPARE(log.lines().filter(QStringLiteral("LogindInhibitor: logind cannot be reached")).size(), 1);
        QVERIFY(!inhibitor.isHeld());
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
};

QTEST_GUILESS_MAIN(TestLogindInhibitor)
#include "tst_LogindInhibitor.moc"
