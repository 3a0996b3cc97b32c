// Sleep and resume as logind tells them, on a private system bus with the
// logind stand-in and the station's parts on virtual time: going to sleep
// is logged and releases nothing (the stream stays, the sleep inhibitor is
// still held); waking drops the XMPP stream and signs in again at once and
// sends a heartbeat at once.
#include "FakeLogind.h"
#include "FakeXmppStream.h"
#include "LogCapture.h"
#include "PrivateDbus.h"
#include "TestPlatform.h"

#include "app/SleepGuard.h"
#include "app/StationPresence.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/LogindInhibitor.h"
#include "platform/LogindSleepWatch.h"
#include "remote/Jabber.h"
#include "service/Heartbeat.h"

#include <QtTest>

#include <memory>

namespace {
// The station's parts that a sleep concerns, over fakes but for the bus.
struct Station {
    TestPlatform test;
    CameraData cameras { *test.settings };
    FakeXmppStream* stream = nullptr;
    std::unique_ptr<Jabber> jabber;
    std::unique_ptr<Heartbeat> heartbeat;
    std::unique_ptr<StationPresence> presence;

    Station()
    {
        test.settings->setValue(Keys::SETTS_USERNAME, QStringLiteral("kim"));
        test.settings->setValue(Keys::SETTS_PASSWORD, QStringLiteral("pw1"));
        test.settings->setValue(Keys::SETTS_CAM_ID, QStringLiteral("C42"));
        presence = std::make_unique<StationPresence>(test.bus);
        auto fake = std::make_unique<FakeXmppStream>();
        stream = fake.get();
        jabber = std::make_unique<Jabber>(test.platform(), std::move(fake));
        ServerDetails details;
        details.xmppDomain = QStringLiteral("xmpp.service.test");
        jabber->setServerDetails(details);
        heartbeat = std::make_unique<Heartbeat>(test.platform());
        heartbeat->setServerDetails(details);
        heartbeat->setCameraData(&cameras);
    }
    void online()
    {
        test.bus.post(Keys::NOTIF_VERIFIED);
        jabber->startJabber();
        stream->acceptConnection();
        stream->acceptAuthentication();
        heartbeat->sendHeartbeat();
        test.http.finishLast("OK");
    }
};
} // namespace

class TestSleepAndResume : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateDbus> bus;
    std::unique_ptr<FakeLogind> logind;

private slots:
    void init()
    {
        bus = std::make_unique<PrivateDbus>();
        QVERIFY2(bus->start(), qPrintable(bus->error()));
        logind = std::make_unique<FakeLogind>(bus->connect(QStringLiteral("logind")));
        QVERIFY(logind->start());
    }
    void cleanup()
    {
        logind.reset();
        bus.reset();
    }

    void sleepKeepsEverythingAndWakingReconnectsAtOnce()
    {
        LogCapture log;
        Station station;
        LogindSleepWatch watch(bus->connect(QStringLiteral("station-watch")), station.test.bus);
        QVERIFY(watch.isWatching());
        LogindInhibitor inhibitor(bus->connect(QStringLiteral("station-inhibitor")));
        SleepGuard guard(*station.presence, inhibitor, *station.test.settings);
        station.online();
        QTRY_VERIFY(inhibitor.isHeld());
        int slept = 0;
        int woke = 0;
        station.test.bus.addObserver(&slept, Keys::SYSTEM_WILL_SLEEP, [&](const Notification&) { ++slept; });
        station.test.bus.addObserver(&woke, Keys::SYSTEM_DID_WAKE, [&](const Notification&) { ++woke; });
        const int heartbeats = station.test.http.count();

        logind->prepareForSleep(true);
        QTRY_COMPARE(slept, 1);
        QVERIFY(log.contains("LogindSleepWatch: the machine is going to sleep; the station keeps its camera "
                             "and connections and looks again when it wakes"));
        QVERIFY(station.jabber->signedIn());
        QCOMPARE(station.stream->dropCalls, 0);
        QCOMPARE(station.test.http.count(), heartbeats);
        QVERIFY(inhibitor.isHeld());
        QVERIFY(!logind->released(0));

        logind->prepareForSleep(false);
        QTRY_COMPARE(woke, 1);
        QVERIFY(log.contains("LogindSleepWatch: the machine woke up; reconnecting and checking at once"));
        // At once, with no time passing.
        QCOMPARE(station.stream->dropCalls, 1);
        QCOMPARE(station.stream->connectCalls, 2);
        QCOMPARE(station.test.http.count(), heartbeats + 1);
        station.stream->acceptConnection();
        station.stream->acceptAuthentication();
        QVERIFY(station.jabber->signedIn());
        // Online again, the inhibitor is held again.
        QTRY_VERIFY(inhibitor.isHeld());
        station.test.bus.removeObserver(&slept);
        station.test.bus.removeObserver(&woke);
    }

    // A signal from anyone but logind is not taken for a wake.
    void onlyLogindIsHeard()
    {
        NotificationBus stationBus;
        LogindSleepWatch watch(bus->connect(QStringLiteral("station-watch2")), stationBus);
        int woke = 0;
        stationBus.addObserver(&woke, Keys::SYSTEM_DID_WAKE, [&](const Notification&) { ++woke; });
        QDBusConnection stranger = bus->connect(QStringLiteral("stranger"));
        QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        forged << false;
        QVERIFY(stranger.send(forged));
        // logind's own signal, sent after the forged one, arrives after it.
        logind->prepareForSleep(false);
        QTRY_COMPARE(woke, 1);
        QTest::qWait(0);
        QCOMPARE(woke, 1);
        stationBus.removeObserver(&woke);
    }
};

QTEST_GUILESS_MAIN(TestSleepAndResume)
#include "tst_SleepAndResume.moc"
