// The main controller while running: settings changes, the clock, the save
// at window close and its teardown.
#include "ControllerHarness.h"
#include "LogCapture.h"

#include "platform/Keys.h"
#include "platform/MediumDateTime.h"
#include "platform/SettingsStore.h"

#include <QtTest>

using namespace std::chrono_literals;

// Each test builds its own harness, since many store settings before the start. After start() the
// controller runs without any services; startServices() goes on until the uploaders exist and
// leaves the journal empty, which the comparisons of the whole journal rely on.
class TestMainControllerRun : public QObject {
    Q_OBJECT
private slots:
    void heartbeatNotificationBeforeStartChangesOnlyTheLabel()
    {
        ControllerHarness h;
        h.start();
        h.settings().setValue(Keys::SETTS_CAM_NAME, QStringLiteral("Porch"));
        h.post(Keys::NOTIF_HEARTBEAT);
        QCOMPARE(h.view.broadcastName, QStringLiteral("Porch"));
        // No heartbeat exists yet, so the new name reaches the label and nothing is sent.
        QCOMPARE(h.services.journal.calls, QStringList {});
    }

    void heartbeatNotificationAfterStartSendsSettings()
    {
        ControllerHarness h;
        h.startServices();
        h.settings().setValue(Keys::SETTS_CAM_NAME, QStringLiteral("Porch"));
        h.post(Keys::NOTIF_HEARTBEAT);
        QCOMPARE(h.view.broadcastName, QStringLiteral("Porch"));
        QCOMPARE(h.services.journal.calls, QStringList { "Heartbeat.saveSettingsHeartbeat" });
    }

    void updateArchive_data()
    {
        // The uploader is called only where its state and the setting disagree. In the two rows
        // where they agree the journal must stay empty, so a repeated notification neither
        // restarts nor stops anything twice.
        QTest::addColumn<bool>("uploaderRunning");
        QTest::addColumn<bool>("archiving");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("running, switched off") << true << false << QStringList { "Archive.stopArchive" };
        QTest::newRow("running, on") << true << true << QStringList {};
        QTest::newRow("stopped, switched on") << false << true << QStringList { "Archive.startArchive" };
        QTest::newRow("stopped, off") << false << false << QStringList {};
    }
    void updateArchive()
    {
        QFETCH(bool, uploaderRunning);
        QFETCH(bool, archiving);
        QFETCH(QStringList, expected);
        LogCapture log;
        ControllerHarness h;
        h.startServices();
        // Set directly on the fake, without a journal entry, so that each row can pair any
        // uploader state with any setting.
        h.services.lastArchive->running = uploaderRunning;
        h.settings().setBool(Keys::SETTS_ARCHIVE, archiving);
        h.post(Keys::NOTIF_ARCHIVE);
        QCOMPARE(h.services.journal.calls, expected);
        // The bool is formatted as a number: a running uploader reads "= 1", a stopped one "= 0".
        QVERIFY(log.contains(QStringLiteral("MainController: updateArchive: currently broadcasting = %1")
                                 .arg(uploaderRunning)));
    }

    void updateArchiveWithoutUploader()
    {
        LogCapture log;
        ControllerHarness h;
        h.start();
        h.settings().setBool(Keys::SETTS_ARCHIVE, true);
        h.post(Keys::NOTIF_ARCHIVE);
        // Archiving is switched on, but before the services start there is no uploader to call.
        // The notification must be survived and logged as not broadcasting.
        QCOMPARE(h.services.journal.calls, QStringList {});
        QVERIFY(log.contains("MainController: updateArchive: currently broadcasting = 0"));
    }

    void clockIsWordedEverySecondWhileStamping()
    {
        ControllerHarness h;
        h.start();
        // Stamping is off at every start: no date is worded for nothing.
        QCOMPARE(h.clockReadings, 0);
        QVERIFY(h.controller->timestamp().isNull());
        h.settings().setBool(Keys::SETTS_STAMP, true);
        // One millisecond short of the tick nothing may be read; the next millisecond completes
        // the second.
        h.test.scheduler.advance(999ms);
        QCOMPARE(h.clockReadings, 0);
        h.test.scheduler.advance(1ms);
        QCOMPARE(h.clockReadings, 1);
        const QString first = h.controller->timestamp();
        QCOMPARE(first, MediumDateTime::format(h.clock));
        h.test.scheduler.advance(1s);
        // The harness clock gives h.clock at the first reading and one second more at the second,
        // so the text shows which reading it came from.
        QCOMPARE(h.controller->timestamp(), MediumDateTime::format(h.clock.addSecs(1)));
        QVERIFY(h.controller->timestamp() != first);
        h.test.scheduler.advance(3s);
        // Two readings so far and three more seconds make five, one for each tick.
        QCOMPARE(h.clockReadings, 5);
        // Off again: the last text is not kept to be drawn later at another time.
        h.settings().setBool(Keys::SETTS_STAMP, false);
        // The tick after switching off clears the text without reading the clock, so the count
        // stays at 5.
        h.test.scheduler.advance(1s);
        QCOMPARE(h.clockReadings, 5);
        QVERIFY(h.controller->timestamp().isNull());
    }

    void mediumDateAndTimeFollowTheLocale()
    {
        // Single-digit day and month and an hour after noon tell the formats apart: "Jan 5"
        // against "05.01.", and 2:07:09 PM against 14:07:09.
        const QDateTime when(QDate(2010, 1, 5), QTime(14, 7, 9));
        const QString us = MediumDateTime::format(when, QStringLiteral("en_US"));
        QVERIFY2(us.startsWith(QLatin1String("Jan 5, 2010")), qPrintable(us));
        // Date, time and PM are looked for separately, which leaves open what the locale puts
        // between them.
        QVERIFY2(us.contains(QLatin1String("2:07:09")) && us.endsWith(QLatin1String("PM")), qPrintable(us));
        const QString german = MediumDateTime::format(when, QStringLiteral("de_DE"));
        QVERIFY2(german.startsWith(QLatin1String("05.01.2010")) && german.contains(QLatin1String("14:07:09")),
            qPrintable(german));
    }

    void stampIsOffAfterEveryStart_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("true") << QVariant(1);
        QTest::newRow("false") << QVariant(0);
        QTest::newRow("text") << QVariant(QStringLiteral("true"));
        // An invalid QVariant stands for a key that was never stored; the test then skips the
        // write.
        QTest::newRow("absent") << QVariant();
    }
    void stampIsOffAfterEveryStart()
    {
        QFETCH(QVariant, stored);
        ControllerHarness h;
        if (stored.isValid())
            h.settings().setValue(Keys::SETTS_STAMP, stored);
        h.start();
        // The start must store an explicit false. Without this check a missing key that merely
        // reads as false would pass too.
        QVERIFY(h.settings().contains(Keys::SETTS_STAMP));
        QVERIFY(!h.settings().boolValue(Keys::SETTS_STAMP));
    }

    void windowCloseSavesTheCameraListEvenUnchanged()
    {
        ControllerHarness h;
        h.saveCameras({ "Front", "Back" });
        h.start();
        // Removed after the start, so that only the save at window close can bring these keys
        // back, although no camera has changed.
        for (const char* key :
            { Keys::SETTS_DEVICES, Keys::SETTS_DEVICE_STATES, Keys::SETTS_DEVICE_MONIKERS })
            h.settings().remove(key);
        h.view.closeWindow();

        // A second store on the same path reads what was really written to the file, not what the
        // first store holds in memory.
        SettingsStore reread(h.test.settingsPath());
        QCOMPARE(reread.list(Keys::SETTS_DEVICES), (QStringList { "Front", "Back" }));
        // The lists run in parallel, with one state for each camera.
        QCOMPARE(reread.list(Keys::SETTS_DEVICE_STATES), (QStringList { "0", "0" }));
        QVERIFY(reread.contains(Keys::SETTS_DEVICE_MONIKERS));
    }

    void firstRunIgnoresStoredMonikers()
    {
        ControllerHarness h;
        h.settings().setValue(Keys::SETTS_DEVICES, QStringList { "Front" });
        h.settings().setValue(
            Keys::SETTS_DEVICE_MONIKERS, QByteArray(R"([{"kind":"video","stableId":"x"}])"));
        h.start();
        // The monikers may be missing altogether, which differs from an empty list. This check has
        // to come first because the next line dereferences them.
        QVERIFY(h.controller->cameras().cameraData().deviceMonikers);
        QCOMPARE(h.controller->cameras().cameraData().deviceMonikers->size(), 0);
    }

    void destructionStopsTheClockAndObservers()
    {
        ControllerHarness h;
        h.start();
        // The one pending entry is the clock's tick. Left behind, it would call into a destroyed
        // controller.
        QCOMPARE(h.test.scheduler.pendingCount(), 1);
        h.controller.reset();
        QCOMPARE(h.test.scheduler.pendingCount(), 0);
        // The view outlives the controller here, so its link back to the controller has to be
        // cleared.
        QVERIFY(!h.view.events);
        // With a live controller these two posts lead on towards the service start. An empty
        // journal shows that the observers are gone.
        h.post(Keys::NOTIF_VERIFIED);
        h.post(Keys::NOTIF_LAUNCHED);
        QCOMPARE(h.services.journal.calls, QStringList {});
    }
};

QTEST_GUILESS_MAIN(TestMainControllerRun)
#include "tst_MainControllerRun.moc"
