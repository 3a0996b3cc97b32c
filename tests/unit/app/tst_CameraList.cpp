/*
 * Drives a real CameraList with add, delete and edit notifications and checks what it does to its
 * neighbours. The host, the view and the fake services write to one shared journal, so a single
 * comparison covers both which calls were made and their order. Besides the journal the tests look
 * at the list's arrays in memory, at the settings file through a second store, and at the captured
 * log. init() builds a fresh set of objects before each test.
 */
#include "FakeMainWindowView.h"
#include "FakeServices.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "app/CameraList.h"
#include "app/CameraListHost.h"
#include "app/StationState.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"

#include <QtTest>

namespace {
// The list's host, reduced to journal entries. The three service clients are null until a test
// calls startServices(); startWebcamServices() only leaves its entry and creates none, so tests
// can act before or after the services exist.
class Host : public CameraListHost {
public:
    explicit Host(ServiceJournal& journal)
        : journal(journal)
    {
    }
    // Writes down the list size at the moment of the call: "0 of 1" shows that the camera was
    // already in the list when it was opened.
    void setSelectedDevice(int index) override
    {
        journal.calls
            << QStringLiteral("setSelectedDevice %1 of %2").arg(index).arg(list->cameraData().numCams());
    }
    HeartbeatApi* heartbeat() const override { return heartbeatClient.get(); }
    JabberApi* jabber() const override { return jabberClient.get(); }
    ArchiveApi* archive() const override { return archiveClient.get(); }
    void startWebcamServices() override { journal.calls << QStringLiteral("startWebcamServices"); }
    void showOffline() override { journal.calls << QStringLiteral("showOffline"); }

    void startServices()
    {
        heartbeatClient = std::make_unique<FakeHeartbeat>(journal);
        jabberClient = std::make_unique<FakeJabber>(journal);
        archiveClient = std::make_unique<FakeArchive>(journal);
    }

    ServiceJournal& journal;
    // The list served, whose size the journal shows.
    const CameraList* list = nullptr;
    std::unique_ptr<FakeHeartbeat> heartbeatClient;
    std::unique_ptr<FakeJabber> jabberClient;
    std::unique_ptr<FakeArchive> archiveClient;
};

// The pop-up, journalling each new set of names.
class JournalView : public FakeMainWindowView {
public:
    explicit JournalView(ServiceJournal& journal)
        : journal(journal)
    {
    }
    // An empty list is journalled as "videoDevices " with the trailing space, which the expected
    // calls for a last deletion contain.
    void setCameraNames(const QStringList& names) override
    {
        FakeMainWindowView::setCameraNames(names);
        journal.calls << QStringLiteral("videoDevices ") + names.join(',');
    }
    ServiceJournal& journal;
};

// Derives all parts from the name, so camera("A") has the serial "A-serial" and cameras with
// different names compare as different.
DeviceMoniker camera(const QString& name)
{
    return { QStringLiteral("video"), name + "-serial", name };
}

Notification added(const QString& name, const DeviceMoniker& device)
{
    return { Keys::NOTIF_CAM_ADD,
        QVariantMap {
            { Keys::SETTS_DEV_NAME, name }, { Keys::SETTS_DEV_MONIKER, QVariant::fromValue(device) } } };
}

// The row is a QVariant rather than an int, so that a test can also pass text or no value.
Notification indexed(const char* name, const QString& cameraName, const QVariant& row)
{
    return { name, QVariantMap { { Keys::SETTS_DEV_NAME, cameraName }, { Keys::SETTS_DEV_INDEX, row } } };
}
} // namespace

class TestCameraList : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> test;
    // Declared before the host and the view, which keep references to it.
    ServiceJournal journal;
    std::unique_ptr<Host> host;
    std::unique_ptr<JournalView> view;
    StationState state;
    // Declared last and so destroyed first, while the objects it was linked to still exist.
    std::unique_ptr<CameraList> list;

    // Three cameras listed and the services running, as after a few additions.
    void listThree()
    {
        // Started before the additions, so later changes in a test reach the fake heartbeat; the
        // calls made on the way are cleared below.
        host->startServices();
        for (const QString name : { "A", "B", "C" })
            list->addToCameraList(added(name, camera(name)));
        journal.calls.clear();
    }

private slots:
    // Qt Test runs this before each test function and each of its data rows.
    void init()
    {
        // The list leaves the previous test's bus before it goes.
        list.reset();
        test = std::make_unique<TestPlatform>();
        journal.calls.clear();
        host = std::make_unique<Host>(journal);
        view = std::make_unique<JournalView>(journal);
        state = StationState {};
        list = std::make_unique<CameraList>(
            CameraList::Links { *host, state, *view, *test->settings, test->bus });
        list->cameraData().deviceMonikers = DeviceMonikerList();
        // setSelectedDevice() reads the size through this pointer, so it is set before a test adds
        // a camera.
        host->list = list.get();
    }

    void theFirstCameraIsSavedOpenedAndStartsTheServices()
    {
        LogCapture log;
        list->addToCameraList(added(QStringLiteral("My Cam"), camera("Front")));
        QCOMPARE(journal.calls,
            (QStringList { "videoDevices My Cam", "setSelectedDevice 0 of 1", "startWebcamServices" }));
        QVERIFY(state.hasCameras);
        QCOMPARE(list->cameraData().mydevices, QStringList { "My Cam" });
        QCOMPARE(list->cameraData().deviceStates, QStringList { "0" });
        QCOMPARE(list->cameraData().deviceMonikers->front(), camera("Front"));

        // A second store on the same file shows that the values were written out and are not just
        // held in memory.
        SettingsStore stored(test->settingsPath());
        QCOMPARE(stored.list(Keys::SETTS_DEVICES), QStringList { "My Cam" });
        QCOMPARE(stored.list(Keys::SETTS_DEVICE_STATES), QStringList { "0" });
        QCOMPARE(
            CameraData::decodeMonikers(stored.data(Keys::SETTS_DEVICE_MONIKERS))->front(), camera("Front"));
        // The lengths are logged before the new camera is appended, hence zeros here and ones when
        // the second camera comes.
        QVERIFY(log.contains(QStringLiteral("Array lengths = 0, 0, 0, 0")));
        QVERIFY(log.contains(QStringLiteral("MainController: addToCameraList: Camera list saved.")));
        QCOMPARE(
            log.lines().filter(QStringLiteral("MainController: addToCameraList: add camera data = ")).size(),
            1);
    }

    void aSecondCameraSavesReopensAndSendsAHeartbeat()
    {
        // Added while the clients are still null; the services start only afterwards, so the
        // heartbeat expected below belongs to the second camera.
        list->addToCameraList(added(QStringLiteral("One"), camera("Front")));
        host->startServices();
        journal.calls.clear();
        LogCapture log;
        list->addToCameraList(added(QStringLiteral("Two"), camera("Back")));
        // The selection stays at row 0 although the new camera has row 1: the open camera is
        // opened again, not the added one.
        QCOMPARE(journal.calls,
            (QStringList {
                "videoDevices One,Two", "setSelectedDevice 0 of 2", "Heartbeat.saveSettingsHeartbeat" }));
        QCOMPARE(
            SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), (QStringList { "One", "Two" }));
        QVERIFY(log.contains(QStringLiteral("Array lengths = 1, 1, 1, 1")));
    }

    void addingAgainAfterTheListEmptiedResumes()
    {
        listThree();
        // The rows move up after each deletion, so row 0 removes A, then B, then C. The name "x"
        // matches no camera, which shows that the row decides.
        for (int i = 0; i < 3; ++i)
            list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "x", 0));
        journal.calls.clear();
        list->addToCameraList(added(QStringLiteral("Again"), camera("Front")));
        QCOMPARE(journal.calls.last(), QStringLiteral("startWebcamServices"));
        QVERIFY(state.hasCameras);
    }

    void deletingAnEntryKeepsTheOthersInStep()
    {
        listThree();
        const QStringList storedBefore = SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES);
        LogCapture log;
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "B", 1));
        QCOMPARE(list->videoDevices(), (QStringList { "A", "C" }));
        QCOMPARE(list->cameraData().mydevices, (QStringList { "A", "C" }));
        QCOMPARE(list->cameraData().deviceMonikers->size(), 2);
        QCOMPARE(list->cameraData().deviceMonikers->at(1), camera("C"));
        QCOMPARE(list->cameraData().deviceStates.size(), 2);
        // No setSelectedDevice entry may appear here.
        QCOMPARE(journal.calls, (QStringList { "videoDevices A,C", "Heartbeat.saveSettingsHeartbeat" }));
        // Not saved, and the open camera is left alone.
        QCOMPARE(SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), storedBefore);
        // As with additions, the lengths are those from before the change.
        QVERIFY(log.contains(QStringLiteral("Array lengths = 3, 3, 3, 3")));
    }

    // The two rows differ only in Archive.stopArchive, which is expected just when the archive
    // setting is on.
    void deletingTheLastCameraSuspendsTheServices_data()
    {
        QTest::addColumn<bool>("archiving");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("archive on") << true
                                    << QStringList { "videoDevices ", "Heartbeat.setStopHB(1)",
                                           "Jabber.goOffline", "Archive.stopArchive", "showOffline" };
        QTest::newRow("archive off") << false
                                     << QStringList { "videoDevices ", "Heartbeat.setStopHB(1)",
                                            "Jabber.goOffline", "showOffline" };
    }
    void deletingTheLastCameraSuspendsTheServices()
    {
        QFETCH(bool, archiving);
        QFETCH(QStringList, calls);
        test->settings->setBool(Keys::SETTS_ARCHIVE, archiving);
        host->startServices();
        list->addToCameraList(added(QStringLiteral("Only"), camera("Front")));
        // Drops the entries of the addition, so that the comparison holds only what the deletion
        // caused.
        journal.calls.clear();
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "Only", 0));
        QCOMPARE(journal.calls, calls);
        QVERIFY(!state.hasCameras);
        QVERIFY(list->cameraData().mydevices.isEmpty());
    }

    void deletingTheLastCameraBeforeTheServicesStartedSkipsThem()
    {
        // With archiving on, a missing stopArchive entry can only come from the missing client,
        // not from the setting.
        test->settings->setBool(Keys::SETTS_ARCHIVE, true);
        list->addToCameraList(added(QStringLiteral("Only"), camera("Front")));
        journal.calls.clear();
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "Only", 0));
        QCOMPARE(journal.calls, (QStringList { "videoDevices ", "showOffline" }));
    }

    void renamingChangesOnlyMemory()
    {
        listThree();
        LogCapture log;
        list->editCameraList(indexed(Keys::NOTIF_CAM_EDIT, "Garden", 1));
        QCOMPARE(list->videoDevices(), (QStringList { "A", "Garden", "C" }));
        QCOMPARE(list->cameraData().mydevices, (QStringList { "A", "Garden", "C" }));
        // The moniker still names the device B: only the shown name changes, so the entry keeps
        // pointing to the same camera.
        QCOMPARE(list->cameraData().deviceMonikers->at(1), camera("B"));
        QCOMPARE(
            journal.calls, (QStringList { "videoDevices A,Garden,C", "Heartbeat.saveSettingsHeartbeat" }));
        QCOMPARE(
            SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), (QStringList { "A", "B", "C" }));
        QCOMPARE(log.lines().filter(QStringLiteral("MainController: editCameraList: editing ")).size(), 1);
    }

    // Runs four bad rows for both deletion and editing, eight cases in all. The list has rows 0 to
    // 2, so 3 is the first one past the end. Text and a missing value matter most:
    // QVariant::toInt() gives 0 for both, which is a real row, so a list that did not check the
    // conversion would change camera A.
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
        // Goes over the bus instead of calling the list, so the subscription is covered too. The
        // single log line below proves that the notification arrived and was turned down once.
        test->bus.post(posted.name, posted.object);
        QVERIFY(journal.calls.isEmpty());
        QCOMPARE(list->videoDevices(), (QStringList { "A", "B", "C" }));
        QCOMPARE(list->cameraData().mydevices, (QStringList { "A", "B", "C" }));
        QCOMPARE(log.lines().filter(QStringLiteral("is not in the camera list - ignored.")).size(), 1);
    }

    // Names and states are joined from separate arrays, so both texts must lose their first entry
    // together: three cameras less A leave "B;C" and "0;0".
    void heartbeatTextsFollowTheList()
    {
        listThree();
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "A", 0));
        QCOMPARE(list->cameraData().heartbeatNames(), QStringLiteral("B;C"));
        QCOMPARE(list->cameraData().heartbeatStates(), QStringLiteral("0;0"));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCameraList)
#include "tst_CameraList.moc"
