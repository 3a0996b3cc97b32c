/*
 * Runs the real camera list, capture control and start logic over fake devices, services and a
 * fake view, and checks what each add, delete, rename or mask change does. The view, the fake
 * services and the start actions write to one shared journal, so a single comparison proves both
 * which calls were made and their order. Device openings go to a separate journal of the fake
 * devices. Tests call the list directly or post on the bus, then compare memory, the journals, the
 * log and the settings file read afresh.
 */
#include "FakeCapture.h"
#include "FakeMainWindowView.h"
#include "FakeServices.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "app/CameraList.h"
#include "app/StationStart.h"
#include "app/StationState.h"
#include "app/WebServices.h"
#include "capture/CameraData.h"
#include "capture/CaptureControl.h"
#include "capture/CurrentFrame.h"
#include "capture/PrivacyMasks.h"
#include "platform/Keys.h"

#include <QtTest>

namespace {
// The pop-up, journalling each new set of names.
class JournalView : public FakeMainWindowView {
public:
    // Holds a reference, so the journal has to outlive the view; the fixture declares the journal
    // first for that.
    explicit JournalView(ServiceJournal& journal)
        : journal(journal)
    {
    }
    void setCameraNames(const QStringList& names) override
    {
        // The base call keeps the fake's own behaviour. An empty list is journalled as
        // "videoDevices " with the trailing space, which the expected lists below repeat.
        FakeMainWindowView::setCameraNames(names);
        journal.calls << QStringLiteral("videoDevices ") + names.join(',');
    }
    void setStatusLamp(bool on) override
    {
        FakeMainWindowView::setStatusLamp(on);
        journal.calls << QStringLiteral("statusLamp %1").arg(on ? 1 : 0);
    }
    ServiceJournal& journal;
};

// The same name gives an equal moniker each time ("A" gives video, A-serial, A), so tests can plug
// a device, add it and compare it later without keeping the object.
DeviceMoniker camera(const QString& name)
{
    return { QStringLiteral("video"), name + "-serial", name };
}

// The displayed name and the device are separate, so a test can list "Front" as "My Cam" and tell
// which of the two was stored.
Notification added(const QString& name, const DeviceMoniker& device)
{
    return { Keys::NOTIF_CAM_ADD,
        QVariantMap {
            { Keys::SETTS_DEV_NAME, name }, { Keys::SETTS_DEV_MONIKER, QVariant::fromValue(device) } } };
}

// The row is a QVariant rather than an int so that tests can also send text or no value at all.
Notification indexed(const char* name, const QString& cameraName, const QVariant& row)
{
    return { name, QVariantMap { { Keys::SETTS_DEV_NAME, cameraName }, { Keys::SETTS_DEV_INDEX, row } } };
}
} // namespace

class TestCameraList : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> test;
    ServiceJournal journal;
    std::unique_ptr<JournalView> view;
    StationState state;
    WebServices services;
    std::unique_ptr<StationStart> start;
    std::unique_ptr<CameraData> cameras;
    std::unique_ptr<FakeCaptureDevices> devices;
    // Handed to the capture control, so it is declared before it and is destroyed after it.
    CurrentFrame frame;
    std::unique_ptr<CaptureControl> capture;
    // Declared last and so destroyed first, as it is linked to nearly all the members above.
    std::unique_ptr<CameraList> list;

    // The services as after their first start.
    void startServices()
    {
        // Only fills the pointers. The start action of the same name in init() merely writes to
        // the journal, so a test that needs running services has to call this itself.
        services.heartbeat = std::make_unique<FakeHeartbeat>(journal);
        services.jabber = std::make_unique<FakeJabber>(journal);
        services.archive = std::make_unique<FakeArchive>(journal);
    }
    // Three cameras listed and the services running, as after a few additions.
    void listThree()
    {
        startServices();
        for (const QString name : { "A", "B", "C" })
            list->addToCameraList(added(name, camera(name)));
        // Drops what the additions journalled, so tests see only their own calls. The device
        // journal is not cleared and still holds the openings made here.
        journal.calls.clear();
    }
    QStringList opened() const
    {
        // The anchor keeps only entries that begin with "open ". They accumulate from init() on,
        // over the whole test.
        return devices->journal.filter(QRegularExpression(QStringLiteral("^open ")));
    }

private slots:
    void init()
    {
        // The list leaves the previous test's bus before it goes.
        list.reset();
        // After the list, which holds a plain pointer to it, and before the devices and settings
        // it works on are replaced below.
        capture.reset();
        // All services are absent again, as before their first start.
        services = WebServices {};
        test = std::make_unique<TestPlatform>();
        journal.calls.clear();
        view = std::make_unique<JournalView>(journal);
        state = StationState {};
        // Signed in, launched and the server addresses here: a camera is all
        // the services wait for.
        start = std::make_unique<StationStart>(StationStart::Actions { [](const char*) {},
            [this] { journal.calls << QStringLiteral("startServices"); },
            [this] { journal.calls << QStringLiteral("resumeServices"); },
            [this] { return list && list->hasCameras(); } });
        start->accountVerified();
        start->launched();
        start->serversArrived();
        cameras = std::make_unique<CameraData>(*test->settings);
        // The monikers start as a list that is present but empty, since the tests reach them
        // through ->.
        cameras->deviceMonikers = DeviceMonikerList();
        devices = std::make_unique<FakeCaptureDevices>();
        // Each device a test opens has to be plugged in first. A, B and C serve listThree(), Front
        // and Back the tests that add cameras one by one.
        for (const QString name : { "A", "B", "C", "Front", "Back" })
            devices->plug(camera(name));
        capture = std::make_unique<CaptureControl>(
            CaptureControl::Links { *cameras, nullptr, {} }, test->platform(), *devices, frame);
        list = std::make_unique<CameraList>(CameraList::Links {
            *cameras, capture.get(), *start, services, state, *view, *test->settings, test->bus });
    }
    void cleanup()
    {
        // Same order as in init(), and while this test's bus still exists, which matters after the
        // last test, when no init() follows.
        list.reset();
        capture.reset();
    }

    void theFirstCameraIsSavedOpenedAndStartsTheServices()
    {
        LogCapture log;
        list->addToCameraList(added(QStringLiteral("My Cam"), camera("Front")));
        // The names reach the view before the services are started. No heartbeat is expected,
        // because the services do not exist yet.
        QCOMPARE(journal.calls, (QStringList { "videoDevices My Cam", "startServices" }));
        QCOMPARE(opened(), QStringList { "open Front" });
        QVERIFY(list->hasCameras());
        QCOMPARE(list->cameraData().mydevices, QStringList { "My Cam" });
        QCOMPARE(list->cameraData().deviceStates, QStringList { "0" });
        QCOMPARE(list->cameraData().deviceMonikers->front(), camera("Front"));

        // A second store on the same path shows that the camera is in the file and not only in
        // memory.
        SettingsStore stored(test->settingsPath());
        QCOMPARE(stored.list(Keys::SETTS_DEVICES), QStringList { "My Cam" });
        QCOMPARE(stored.list(Keys::SETTS_DEVICE_STATES), QStringList { "0" });
        QCOMPARE(
            CameraData::decodeMonikers(stored.data(Keys::SETTS_DEVICE_MONIKERS))->front(), camera("Front"));
        // The lengths are logged before the camera is added, hence four zeros; the second camera's
        // test finds ones.
        QVERIFY(log.contains(QStringLiteral("Array lengths = 0, 0, 0, 0")));
        QVERIFY(log.contains(QStringLiteral("MainController: addToCameraList: Camera list saved.")));
        QCOMPARE(
            log.lines().filter(QStringLiteral("MainController: addToCameraList: add camera data = ")).size(),
            1);
    }

    void aSecondCameraSavesReopensAndSendsAHeartbeat()
    {
        list->addToCameraList(added(QStringLiteral("One"), camera("Front")));
        // Created only after the first addition, so the heartbeat checked below can come only from
        // the second one.
        startServices();
        journal.calls.clear();
        LogCapture log;
        list->addToCameraList(added(QStringLiteral("Two"), camera("Back")));
        QCOMPARE(journal.calls, (QStringList { "videoDevices One,Two", "Heartbeat.saveSettingsHeartbeat" }));
        // The pop-up's selection (the first entry) is opened again.
        QCOMPARE(opened(), (QStringList { "open Front", "open Front" }));
        QCOMPARE(
            SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), (QStringList { "One", "Two" }));
        QVERIFY(log.contains(QStringLiteral("Array lengths = 1, 1, 1, 1")));
    }

    void addingAgainAfterTheListEmptiedResumes()
    {
        listThree();
        // The row decides and the name "x" matches nothing: A goes first, then B and C, each
        // having moved up to row 0.
        for (int i = 0; i < 3; ++i)
            list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "x", 0));
        journal.calls.clear();
        list->addToCameraList(added(QStringLiteral("Again"), camera("Front")));
        // The first addition in listThree() already used up the one start, so the services are
        // resumed instead of started again.
        QCOMPARE(journal.calls.last(), QStringLiteral("resumeServices"));
        QVERIFY(list->hasCameras());
    }

    void deletingAnEntryKeepsTheOthersInStep()
    {
        listThree();
        // Read before the deletion to show afterwards that the file still lists all three cameras.
        const QStringList storedBefore = SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES);
        LogCapture log;
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "B", 1));
        QCOMPARE(list->videoDevices(), (QStringList { "A", "C" }));
        QCOMPARE(list->cameraData().mydevices, (QStringList { "A", "C" }));
        QCOMPARE(list->cameraData().deviceMonikers->size(), 2);
        // C has moved from row 2 to row 1 in the monikers as in the names. If the parallel lists
        // slipped, a name would point to another camera.
        QCOMPARE(list->cameraData().deviceMonikers->at(1), camera("C"));
        QCOMPARE(list->cameraData().deviceStates.size(), 2);
        QCOMPARE(journal.calls, (QStringList { "videoDevices A,C", "Heartbeat.saveSettingsHeartbeat" }));
        // Not saved, and the open camera is left alone.
        QCOMPARE(SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), storedBefore);
        QVERIFY(log.contains(QStringLiteral("Array lengths = 3, 3, 3, 3")));
    }

    void deletingTheLastCameraSuspendsTheServices_data()
    {
        QTest::addColumn<bool>("archiving");
        QTest::addColumn<QStringList>("calls");
        // The two rows differ only in Archive.stopArchive, which is expected only with the archive
        // setting on. The lamp goes out last, after the services have been told.
        QTest::newRow("archive on") << true
                                    << QStringList { "videoDevices ", "Heartbeat.setStopHB(1)",
                                           "Jabber.goOffline", "Archive.stopArchive", "statusLamp 0" };
        QTest::newRow("archive off") << false
                                     << QStringList { "videoDevices ", "Heartbeat.setStopHB(1)",
                                            "Jabber.goOffline", "statusLamp 0" };
    }
    void deletingTheLastCameraSuspendsTheServices()
    {
        QFETCH(bool, archiving);
        QFETCH(QStringList, calls);
        test->settings->setBool(Keys::SETTS_ARCHIVE, archiving);
        startServices();
        // Set by hand, so that the check below can see the deletion turn it off.
        state.online = true;
        list->addToCameraList(added(QStringLiteral("Only"), camera("Front")));
        journal.calls.clear();
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "Only", 0));
        QCOMPARE(journal.calls, calls);
        QVERIFY(!list->hasCameras());
        QVERIFY(!state.online);
        QVERIFY(list->cameraData().mydevices.isEmpty());
    }

    void deletingTheLastCameraBeforeTheServicesStartedSkipsThem()
    {
        // Archiving is on, so the missing archive call is due to the absent service and not to the
        // setting.
        test->settings->setBool(Keys::SETTS_ARCHIVE, true);
        list->addToCameraList(added(QStringLiteral("Only"), camera("Front")));
        journal.calls.clear();
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "Only", 0));
        QCOMPARE(journal.calls, (QStringList { "videoDevices ", "statusLamp 0" }));
    }

    void renamingChangesOnlyMemory()
    {
        listThree();
        LogCapture log;
        list->editCameraList(indexed(Keys::NOTIF_CAM_EDIT, "Garden", 1));
        QCOMPARE(list->videoDevices(), (QStringList { "A", "Garden", "C" }));
        QCOMPARE(list->cameraData().mydevices, (QStringList { "A", "Garden", "C" }));
        // Only the shown name changes; the entry still belongs to device B.
        QCOMPARE(list->cameraData().deviceMonikers->at(1), camera("B"));
        QCOMPARE(
            journal.calls, (QStringList { "videoDevices A,Garden,C", "Heartbeat.saveSettingsHeartbeat" }));
        QCOMPARE(
            SettingsStore(test->settingsPath()).list(Keys::SETTS_DEVICES), (QStringList { "A", "B", "C" }));
        QCOMPARE(log.lines().filter(QStringLiteral("MainController: editCameraList: editing ")).size(), 1);
    }

    void masksAreSavedAtOnceInTheirCamerasEntry()
    {
        listThree();
        LogCapture log;
        // Posted on the bus instead of calling the list, which also proves that it listens for
        // this notification. Of the three masks only the first is kept: the second starts at 2,
        // outside the 0 to 1 range of the picture, and the third is text.
        test->bus.post(QString::fromLatin1(Keys::NOTIF_CAM_MASKS),
            QVariantMap { { Keys::SETTS_DEV_INDEX, 1 },
                { Keys::SETTS_DEV_MASKS,
                    QVariantList { QRectF(0.1, 0.1, 0.2, 0.2), QRectF(2, 2, 1, 1), QStringLiteral("x") } } });
        // Reads the file again on each call, so a later save is seen. The lookup is by device, not
        // by row.
        auto storedFor = [this](const QString& name) {
            return PrivacyMasks::stored(
                SettingsStore(test->settingsPath()).data(Keys::SETTS_DEVICE_MONIKERS), camera(name));
        };
        // What lies beyond the picture or is no rectangle is not kept.
        QCOMPARE(storedFor("B"), PrivacyMaskList { QRectF(0.1, 0.1, 0.2, 0.2) });
        QVERIFY(storedFor("A").isEmpty());
        QVERIFY(log.contains(QStringLiteral("MainController: editCameraMasks: 1 mask(s) for B")));
        // They follow their camera when the rows before it go.
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "A", 0));
        // Deleting does not save, so the list is saved here to bring the file up to date before
        // the masks are looked up again.
        QVERIFY(list->cameraData().save());
        QCOMPARE(storedFor("B"), PrivacyMaskList { QRectF(0.1, 0.1, 0.2, 0.2) });
        QCOMPARE(list->cameraData().deviceMonikers->at(0), camera("B"));
    }

    void aRowOutsideTheListIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("notification");
        QTest::addColumn<QVariant>("row");
        // Gives 3 notifications x 4 rows = 12 cases. With three cameras the valid rows are 0 to 2,
        // so 3 is the first one past the end. Text and a missing value matter because QVariant
        // turns both into 0, which would hit camera A if the conversion were not checked.
        for (const char* name : { Keys::NOTIF_CAM_DELETE, Keys::NOTIF_CAM_EDIT, Keys::NOTIF_CAM_MASKS }) {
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
        test->bus.post(posted.name, posted.object);
        // An ignored row leaves no trace: neither new names for the view nor a heartbeat.
        QVERIFY(journal.calls.isEmpty());
        QCOMPARE(list->videoDevices(), (QStringList { "A", "B", "C" }));
        QCOMPARE(list->cameraData().mydevices, (QStringList { "A", "B", "C" }));
        // Exactly one line, so the refusal is logged and not repeated.
        QCOMPARE(log.lines().filter(QStringLiteral("is not in the camera list - ignored.")).size(), 1);
    }

    void heartbeatTextsFollowTheList()
    {
        listThree();
        list->deleteFromCameraList(indexed(Keys::NOTIF_CAM_DELETE, "A", 0));
        // Names and states are joined with semicolons in list order, so both texts must have the
        // same number of parts: two are left after A is gone.
        QCOMPARE(list->cameraData().heartbeatNames(), QStringLiteral("B;C"));
        QCOMPARE(list->cameraData().heartbeatStates(), QStringLiteral("0;0"));
    }
};

// No GUI application is needed, as the view is a fake; the event loop of a core application is
// enough.
QTEST_GUILESS_MAIN(TestCameraList)
#include "tst_CameraList.moc"
