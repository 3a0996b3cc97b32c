/*
 * Checks what the application delegate does at construction, launch and termination, without real
 * windows or a real port mapper. The fakes and the notification observers append to one shared
 * string list, so a single comparison checks both which steps happened and their order. Settings
 * are prepared before the launch call because the delegate chooses between login window, wizard
 * and neither from them. The log is checked separately, since its lines are not part of that list.
 */
#include "FakePortMapper.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "app/WindowFactory.h"
#include "app/ZelvanorAppDelegate.h"
#include "platform/Keys.h"

#include <QtTest>

using namespace Keys;

namespace {
// Everything the launch flow does, in order.
using Happenings = QStringList;

// Replaces both calls with a record entry and does not call the base class, so a test sees that
// the mapper was asked to act and when.
class RecordingPortMapper : public FakePortMapper {
public:
    explicit RecordingPortMapper(Happenings& record)
        : record(record)
    {
    }
    void start() override { record << QStringLiteral("mapper start"); }
    void stopAndWait() override { record << QStringLiteral("mapper stop"); }

private:
    // A reference, not a copy: entries from the mapper, the windows and the observers have to
    // interleave in one list for the order to be checked. The list must outlive this object.
    Happenings& record;
};

// The delegate receives this through the factory interface, so choosing a window leaves an entry
// in the record and needs no GUI.
class RecordingWindows : public WindowFactory {
public:
    explicit RecordingWindows(Happenings& record)
        : record(record)
    {
    }
    void createLoginWindow() override { record << QStringLiteral("login window"); }
    void createFirstRunWizard() override { record << QStringLiteral("first-run wizard"); }

private:
    Happenings& record;
};
} // namespace

class TestZelvanorAppDelegate : public QObject {
    Q_OBJECT
private slots:
    void constructionRegistersTheDefaults()
    {
        TestPlatform test(false);
        Happenings events;
        RecordingPortMapper mapper(events);
        // No launch call follows, so the values read below must be in place as soon as the
        // delegate has been constructed.
        ZelvanorAppDelegate delegate(*test.settings, test.bus, mapper, QString());
        QCOMPARE(test.settings->intValue(SETTS_TYPE), 53);
        QCOMPARE(test.settings->text(SETTS_CAM_NAME), QStringLiteral("My Webcam"));
        QVERIFY(test.settings->boolValue(SETTS_FIRST_RUN));
        QVERIFY(delegate.applicationShouldTerminateAfterLastWindowClosed());
    }

    void launchFlow_data()
    {
        // QVariant gives these columns three cases: an invalid value means the setting is not
        // stored at all, while 1 and 0 are stored values. A bool column could not express the
        // first case.
        QTest::addColumn<QVariant>("verified");
        QTest::addColumn<QVariant>("firstRun");
        QTest::addColumn<bool>("controllerClearsFirstRun");
        QTest::addColumn<Happenings>("expected");
        QTest::newRow("first start ever") << QVariant() << QVariant() << false
                                          << Happenings { "login window", "mapper start", "NOTIF_LAUNCHED" };
        QTest::newRow("verified, first run")
            << QVariant(1) << QVariant(1) << false
            << Happenings { "NOTIF_VERIFIED", "first-run wizard", "mapper start", "NOTIF_LAUNCHED" };
        // Differs from the row above only in the observer clearing the flag, which is enough to
        // remove the wizard from the expected list.
        QTest::newRow("verified, wizard already opened by the controller") << QVariant(
            1) << QVariant(1) << true << Happenings { "NOTIF_VERIFIED", "mapper start", "NOTIF_LAUNCHED" };
        QTest::newRow("verified, not the first run") << QVariant(
            1) << QVariant(0) << false << Happenings { "NOTIF_VERIFIED", "mapper start", "NOTIF_LAUNCHED" };
    }

    void launchFlow()
    {
        QFETCH(QVariant, verified);
        QFETCH(QVariant, firstRun);
        QFETCH(bool, controllerClearsFirstRun);
        QFETCH(Happenings, expected);
        TestPlatform test(false);
        if (verified.isValid())
            test.settings->setValue(SETTS_VERIFIED, verified);
        if (firstRun.isValid())
            test.settings->setValue(SETTS_FIRST_RUN, firstRun);
        Happenings events;
        RecordingPortMapper mapper(events);
        RecordingWindows windows(events);
        // Only the address matters; it identifies the observer to the bus, and the value is not
        // read.
        int observer = 0;
        for (const char* name : { NOTIF_VERIFIED, NOTIF_LAUNCHED }) {
            test.bus.addObserver(&observer, name, [&](const Notification& n) {
                events << n.name;
                // Clearing the flag during delivery works only if the notification is delivered at
                // once and the delegate reads the flag after posting it.
                if (n.name == QLatin1String(NOTIF_VERIFIED) && controllerClearsFirstRun)
                    test.settings->setBool(SETTS_FIRST_RUN, false);
            });
        }
        ZelvanorAppDelegate delegate(*test.settings, test.bus, mapper, QString());
        LogCapture log;
        delegate.applicationDidFinishLaunching(windows);
        QCOMPARE(events, expected);
        QVERIFY(log.contains("Zelvanor version 2.2: applicationDidFinishLaunching: App Launched."));
        QCOMPARE(log.flagOf("Zelvanor version 2.2: applicationDidFinishLaunching: App Launched."),
            Log::Flag::Info);
        // Validity stands for "verified" here because the rows store either nothing or 1. A row
        // storing 0 would need another condition.
        QCOMPARE(log.contains("applicationDidFinishLaunching: App is verifed."), verified.isValid());
        QCOMPARE(
            log.contains("applicationDidFinishLaunching: Launching the Login Window."), !verified.isValid());
        QCOMPARE(log.contains("applicationDidFinishLaunching: Launching the first run wizard."),
            expected.contains("first-run wizard"));
        // In the verified rows the flag ends up false whether the delegate, the observer or the
        // stored 0 made it so. Without verification it must stay true, so that the wizard is still
        // due later.
        if (verified.isValid())
            QVERIFY(!test.settings->boolValue(SETTS_FIRST_RUN));
        else
            QVERIFY(test.settings->boolValue(SETTS_FIRST_RUN));
    }

    void aSecondLaunchOpensNoSecondWizard()
    {
        TestPlatform test(false);
        // The first-run flag is left to its registered default, which is true; the first launch
        // therefore opens the wizard and the second finds the flag cleared.
        test.settings->setBool(SETTS_VERIFIED, true);
        Happenings events;
        RecordingPortMapper mapper(events);
        RecordingWindows windows(events);
        ZelvanorAppDelegate delegate(*test.settings, test.bus, mapper, QString());
        delegate.applicationDidFinishLaunching(windows);
        delegate.applicationDidFinishLaunching(windows);
        QCOMPARE(events.count("first-run wizard"), 1);
    }

    void terminationStopsThePortMapper()
    {
        TestPlatform test(false);
        Happenings events;
        RecordingPortMapper mapper(events);
        ZelvanorAppDelegate delegate(*test.settings, test.bus, mapper, QString());
        // Called without a launch before it: the stop request does not depend on the mapper having
        // been started.
        delegate.applicationWillTerminate();
        QCOMPARE(events, Happenings { "mapper stop" });
    }
};

QTEST_GUILESS_MAIN(TestZelvanorAppDelegate)
#include "tst_ZelvanorAppDelegate.moc"
