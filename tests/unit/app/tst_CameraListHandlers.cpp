/*
 * Drives the camera list handlers directly, without going through the bus, and watches their
 * effects on a recording host. The host and the fake services append to one shared journal, so a
 * test can compare both which calls were made and their order as a list of strings. The host's
 * name list, its CameraData and the StationState are checked next to it, and a second
 * SettingsStore on the same path shows what was saved rather than only changed in memory. The
 * fixture builds everything anew before each test.
 */
#include "FakeServices.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "app/CameraListHandlers.h"
#include "app/CameraListHost.h"
#include "app/StationState.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"

#include <QtTest>

namespace {
class Host : public CameraListHost {
public:
    Host(SettingsStore& settings, ServiceJournal& journal)
        : cameras(settings)
        , journal(journal)
    {
        // Puts an empty list in place, because the tests reach through deviceMonikers and the
        // first addition must find four lists of length 0.
        cameras.deviceMonikers = DeviceMonikerList();
    }
    const QStringList& videoDevices() const override { return names; }
    void setVideoDevices(const QStringList& value) override
    {
        names = value;
        // With no names left the join is empty and the entry is "videoDevices " with its trailing
        // space, which the deletion tests spell out.
        journal.calls << QStringLiteral("videoDevices ") + names.join(',');
    }
    CameraData& cameraData() override { return cameras; }
    void setSelectedDevice(int index) override
    {
        // Notes the size of mydevices at the moment of the call, so "0 of 1" shows that the new
        // camera was already in the list when it was selected.
        journal.calls << QStringLiteral("setSelectedDevice %1 of %2").arg(index).arg(cameras.mydevices.size());
    }
    // The three service getters return null until startServices has run, which lets a test
    // exercise the handlers before any service exists.
    HeartbeatApi* heartbeat() const override { return hb.get(); }
    JabberApi* jabber() const override { return jb.get(); }
    ArchiveApi* archive() const override { return arc.get(); }
    // Only journalled: it creates no fakes, so a test that needs running services must call
    // startServices itself.
    void startWebcamServices() override { journal.calls << QStringLiteral("startWebcamServices"); }
    void showOffline() override { journal.calls << QStringLiteral("showOffline"); }

    // Creates the fakes without a journal entry of its own. All three write to the host's journal,
    // which keeps their calls in order with the host's.
    void startServices()
    {
        hb = std::make_unique<FakeHeartbeat>(journal);
        jb = std::make_unique<FakeJabber>(journal);
        arc = std::make_unique<FakeArchive>(journal);
    }

    QStringList names;
    CameraData cameras;
    // Held by reference, so the journal must outlive the host; the fixture declares it ahead of
    // the host for that order of destruction.
    ServiceJournal& journal;
    std::unique_ptr<FakeHeartbeat> hb;
    std::unique_ptr<FakeJabber> jb;
    std::unique_ptr<FakeArchive> arc;
};

// The same name gives an equal moniker each time, for example "B" with the serial "B-serial", so a
// test can compare with camera("B") instead of keeping the object.
DeviceMoniker camera(const QString& name) { return { QStringLiteral("video"), name + "-serial", name }; }

// The list name and the device are separate arguments, so a camera called "My Cam" can stand for
// the device "Front" and a mix-up of the two would show.
Notification added(const QString& name, const DeviceMoniker& device)
{
    return { Keys::NOTIF_CAM_ADD,
             QVariantMap { { Keys::SETTS_DEV_NAME, name }, { Keys::SETTS_DEV_MONIKER, QVariant::fromValue(device) } } };
}

// The row is a QVariant and not an int so that text or an invalid value can be posted as well.
Notification indexed(const char* name, const QString& cameraName, const QVariant& row)
{
    return { name, QVariantMap { { Keys::SETTS_DEV_NAME, cameraName }, { Keys::SETTS_DEV_INDEX, row } } };
}
} // namespace

class TestCameraListHandlers : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> test;
    ServiceJournal journal;
    std::unique_ptr<Host> host;
    StationState state;
    // Declared last and so destroyed first, while the host, state, settings and bus handed to it
    // still exist.
    std::unique_ptr<CameraListHandlers> handlers;

    // Three cameras listed and the services running, as after a few additions.
    void listThree()
    {
        // Started by hand, since the host's startWebcamServices only leaves a journal entry.
        host->startServices();
        for (const QString name : { "A", "B", "C" })
            handlers->addToCameraList(added(name, camera(name)));
        // Drops the entries made by the setup, so each test compares only the calls it causes
        // itself.
        journal.calls.clear();
    }

private slots:
    void init()
    {
        // The handlers leave the previous test's bus before it goes.
        handlers.reset();
        test = std::make_unique<TestPlatform>();
        // One fixture object serves all the tests, so the journal would otherwise carry entries
        // over from the test before.
        journal.calls.clear();
        host = std::make_unique<Host>(*test->settings, journal);
        state = StationState {};
        handlers = std::make_unique<CameraListHandlers>(*host, state, *test->settings, test->bus);
    }

    void theFirstCameraIsSavedOpenedAndStartsTheServices()
    {
        LogCapture log;
        handlers->addToCameraList(added(QStringLiteral("My Cam"), camera("Front")));
        // The order matters: the names are shown, the camera is selected while the list holds it,
        // and the services start last.
        QCOMPARE(journal.calls,
                 (QStringList { "videoDevices My Cam", "setSelectedDevice 0 of 1", "startWebcamServices" }));
        QVERIFY(state.hasCameras);
        QCOMPARE(host->cameras.mydevices, QStringList { "My Cam" });
        QCOMPARE(host->cameras.deviceStates, QStringList { "0" });
        QCOMPARE(host->cameras.deviceMonikers->front(), camera("Front"));

        // A second store on the same path reads the lists back independently of the store object
        // the handlers were given.
        SettingsStore stored(test->settingsPath());
        QCOMPARE(stored.list(Keys::SETTS_DEVICES), QStringList { "My Cam" });
        QCOMPARE(stored.list(Keys::SETTS_DEVICE_STATES), QStringList { "0" });
        QCOMPARE(CameraData::decodeMonikers(stored.data(Keys::SETTS_DEVICE_MONIKERS))->front(), camera("Front"));
        QVERIFY(log.contains(QStringLiteral("Array lengths = 0, 0, 0, 0")));
        QVERIFY(log.contains(QStringLiteral("MainController: addToCameraList: Camera list saved.")));
        QCOMPARE(log.lines().filter(QStringLiteral("MainController: addToCameraList: add camera data = ")).size(), 1);
    }

    void aSecondCameraSavesReopensAndSendsAHeartbeat()
    {
        handlers->addToCameraList(added(QStringLiteral("One"), camera("Front")));
        // Started only after the first addition, so the second one finds a heartbeat to send the
        // changed list with.
        host->startServices();
        journal.calls.clear();
        LogCapture log;
        handlers->addToCameraList(added(QStringLiteral("Two"), camera("Back")));
        // The selection goes back to row 0 of 2: a further camera does not become the selected
        // one, and startWebcamServices is not called again.
        QCOMPARE(journal.calls,
                 (QStringList { "videoDevices One,Two", "setSelectedDevice 0 of 2", "Heartbeat.saveSettingsHeartbeat" }));
        QCOMPARE(SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), (QStringList { "One", "Two" }));
        QVERIFY(log.contains(QStringLiteral("Array lengths = 1, 1, 1, 1")));
    }

    void addingAgainAfterTheListEmptiedResumes()
    {
        listThree();
        // Row 0 is deleted three times because the rows below move up, taking A, B and C in turn.
        // The name "x" matches none of them, so the row alone picks the entry.
        for (int i = 0; i < 3; ++i)
            handlers->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "x", 0));
        journal.calls.clear();
        handlers->addToCameraList(added(QStringLiteral("Again"), camera("Front")));
        QCOMPARE(journal.calls.last(), QStringLiteral("startWebcamServices"));
        QVERIFY(state.hasCameras);
    }

    void deletingAnEntryKeepsTheOthersInStep()
    {
        listThree();
        const QStringList storedBefore = SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES);
        LogCapture log;
        handlers->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "B", 1));
        QCOMPARE(host->names, (QStringList { "A", "C" }));
        QCOMPARE(host->cameras.mydevices, (QStringList { "A", "C" }));
        QCOMPARE(host->cameras.deviceMonikers->size(), 2);
        // Once row 1 of three is gone, C moves from row 2 to row 1, and its moniker must move
        // along with its name.
        QCOMPARE(host->cameras.deviceMonikers->at(1), camera("C"));
        QCOMPARE(host->cameras.deviceStates.size(), 2);
        QCOMPARE(journal.calls, (QStringList { "videoDevices A,C", "Heartbeat.saveSettingsHeartbeat" }));
        // Not saved, and the open camera is left alone.
        QCOMPARE(SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), storedBefore);
        // The logged lengths are those before the removal: 3 each, although the lists now hold 2.
        QVERIFY(log.contains(QStringLiteral("Array lengths = 3, 3, 3, 3")));
    }

    // Both rows expect the same shutdown order, heartbeat, then Jabber, then the offline display.
    // Archive.stopArchive joins in ahead of the display only when archiving is switched on.
    void deletingTheLastCameraSuspendsTheServices_data()
    {
        QTest::addColumn<bool>("archiving");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("archive on") << true
                                    << QStringList { "videoDevices ", "Heartbeat.setStopHB(1)", "Jabber.goOffline", "Archive.stopArchive",
                                                     "showOffline" };
        QTest::newRow("archive off") << false
                                     << QStringList { "videoDevices ", "Heartbeat.setStopHB(1)", "Jabber.goOffline", "showOffline" };
    }
    void deletingTheLastCameraSuspendsTheServices()
    {
        QFETCH(bool, archiving);
        QFETCH(QStringList, calls);
        test->settings->setBool(Keys::SETTS_ARCHIVE, archiving);
        host->startServices();
        handlers->addToCameraList(added(QStringLiteral("Only"), camera("Front")));
        journal.calls.clear();
        handlers->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "Only", 0));
        QCOMPARE(journal.calls, calls);
        QVERIFY(!state.hasCameras);
        QVERIFY(host->cameras.mydevices.isEmpty());
    }

    // With archiving on but no fakes created, the getters return null; the handler has to pass
    // over all three services and still show the offline state.
    void deletingTheLastCameraBeforeTheServicesStartedSkipsThem()
    {
        test->settings->setBool(Keys::SETTS_ARCHIVE, true);
        handlers->addToCameraList(added(QStringLiteral("Only"), camera("Front")));
        journal.calls.clear();
        handlers->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "Only", 0));
        QCOMPARE(journal.calls, (QStringList { "videoDevices ", "showOffline" }));
    }

    // A rename touches the shown names and mydevices, and a heartbeat passes it on, but the stored
    // list keeps "B".
    void renamingChangesOnlyMemory()
    {
        listThree();
        LogCapture log;
        handlers->editCameraList(indexed(Keys::NOTIF_CAM_EDIT, "Garden", 1));
        QCOMPARE(host->names, (QStringList { "A", "Garden", "C" }));
        QCOMPARE(host->cameras.mydevices, (QStringList { "A", "Garden", "C" }));
        // The moniker stays that of B, so the renamed entry still refers to the same device.
        QCOMPARE(host->cameras.deviceMonikers->at(1), camera("B"));
        QCOMPARE(journal.calls, (QStringList { "videoDevices A,Garden,C", "Heartbeat.saveSettingsHeartbeat" }));
        QCOMPARE(SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), (QStringList { "A", "B", "C" }));
        QCOMPARE(log.lines().filter(QStringLiteral("MainController: editCameraList: editing ")).size(), 1);
    }

    // Each handler gets four bad rows for a list whose valid rows are 0 to 2: one past the end, a
    // negative one, text and a missing value. The last two matter because QVariant::toInt gives 0
    // for them, so without a check of the conversion they would hit the first camera.
    void aRowOutsideTheListIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("notification");
        QTest::addColumn<QVariant>("row");
        for (const char* name : { Keys::NOTIF_CAM_DELETE, Keys::NOTIF_CAM_EDIT }) {
            QTest::addRow("%s 3", name) << QByteArray(name) << QVariant(3);
            QTest::addRow("%s -1", name) << QByteArray(name) << QVariant(-1);
            QTest::addRow("%s text", name) << QByteArray(name) << QVariant(QStringLiteral("first"));
            QTest::addRow("%s missing", name) << QByteArray(name) << QVariant();
        }
    }
    void aRowOutsideTheListIsIgnored()
    {
        QFETCH(QByteArray, notification);
        QFETCH(QVariant, row);
        listThree();
        LogCapture log;
        const Notification posted = indexed(notification.constData(), "Z", row);
        // QByteArray compares its contents with the C string here, not the pointers, so the copy
        // fetched from the table still matches the key.
        if (notification == Keys::NOTIF_CAM_DELETE)
            handlers->deleteFromCameraList(posted);
        else
            handlers->editCameraList(posted);
        // A refused row must have no effect at all: no redraw of the names and no heartbeat, only
        // the one log line checked below.
        QVERIFY(journal.calls.isEmpty());
        QCOMPARE(host->names, (QStringList { "A", "B", "C" }));
        QCOMPARE(host->cameras.mydevices, (QStringList { "A", "B", "C" }));
        QCOMPARE(log.lines().filter(QStringLiteral("is not in the camera list - ignored.")).size(), 1);
    }

    // Names and states are joined with semicolons in the same order, so deleting row 0 of three
    // must shorten both texts to two items.
    void heartbeatTextsFollowTheList()
    {
        listThree();
        handlers->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "A", 0));
        QCOMPARE(host->cameras.heartbeatNames(), QStringLiteral("B;C"));
        QCOMPARE(host->cameras.heartbeatStates(), QStringLiteral("0;0"));
    }
};

QTEST_GUILESS_MAIN(TestCameraListHandlers)
#include "tst_CameraListHandlers.moc"
