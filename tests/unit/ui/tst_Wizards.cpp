/*
 * Drives the first-run wizard and the add-camera wizard through their shared base, DeviceWizard,
 * with fake capture devices in place of real ones. A test plugs devices in, opens a wizard, works
 * its widgets by object name, and then looks at the notifications, settings and log lines that
 * result. init() builds a new platform and device set for each test and records the camera
 * notifications in posted. Both wizards delete themselves by a deferred delete, which the tests
 * deliver by hand.
 */
#include "FakeCapture.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "ui/CamWizardController.h"
#include "ui/LinkedView.h"
#include "ui/WizardController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace Keys;

class TestWizards : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> test;
    // Built on the bus of test, so test must be made first in init(), and as the later member it
    // is destroyed first.
    std::unique_ptr<FakeCaptureDevices> devices;
    std::vector<Notification> posted;
    // One video and one muxed device, as the two kinds are listed in a fixed order.
    const DeviceMoniker desk = FakeCaptureDevices::video(QStringLiteral("Desk Cam"));
    const DeviceMoniker dv = FakeCaptureDevices::muxed(QStringLiteral("DV Cam"));

    DeviceWizard* make(bool firstRun)
    {
        // The cast gives both branches of the conditional the common type DeviceWizard*.
        return firstRun ? static_cast<DeviceWizard*>(WizardController::open(test->platform(), *devices))
                        : CamWizardController::open(test->platform(), *devices);
    }
    static QStringList items(DeviceWizard* wizard)
    {
        auto* pop = wizard->findChild<QComboBox*>(QStringLiteral("cboCameras"));
        QStringList names;
        for (int i = 0; i < pop->count(); ++i)
            names << pop->itemText(i);
        return names;
    }
    static QPushButton* button(DeviceWizard* wizard, const char* name)
    {
        return wizard->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static void typeName(DeviceWizard* wizard, const QString& name)
    {
        // findChild() reaches the field even while its page is hidden, so a test may type the name
        // before it leaves the first page.
        wizard->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(name);
    }
    static void goToLastPage(DeviceWizard* wizard)
    {
        // Three clicks lead from view1 to view4. A click on a disabled Next button does nothing,
        // so the add-camera wizard gets its name before this is called.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(button(wizard, "butNext"), Qt::LeftButton);
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const auto& n : posted)
            names << n.name;
        return names;
    }
    static void closeAndCheckDeleted(QPointer<DeviceWizard> wizard)
    {
        // This closes nothing itself: the click on Finish or Cancel before it did. Deferred
        // deletes normally wait for the event loop, so they are delivered here, and the QPointer
        // turns null once the wizard is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(wizard.isNull());
    }

private slots:
    void init()
    {
        test = std::make_unique<TestPlatform>();
        devices = std::make_unique<FakeCaptureDevices>(&test->bus);
        posted.clear();
        // Only these three notifications are recorded, in order of arrival. All are registered
        // under this, so one removeObserver() call in cleanup() drops them.
        for (const char* name : { NOTIF_CAM_ADD, NOTIF_CAM_ADD2, NOTIF_CAM_ADD3 })
            test->bus.addObserver(this, name, [this](const Notification& n) { posted.push_back(n); });
    }
    void cleanup()
    {
        // A wizard still waiting for deletion goes here, while the platform and devices it was
        // opened with exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test->bus.removeObserver(this);
    }

    void theDeviceListRule_data()
    {
        // The rule is all video devices in their given order, then all muxed ones. V1, V2 and DV
        // stay in that order, and two devices both called "Same" give two entries.
        QTest::addColumn<QStringList>("video");
        QTest::addColumn<QStringList>("muxed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("muxed only") << QStringList {} << QStringList { "DV" } << QStringList { "DV" };
        QTest::newRow("video then muxed")
            << QStringList { "V1", "V2" } << QStringList { "DV" } << QStringList { "V1", "V2", "DV" };
        QTest::newRow("video only") << QStringList { "V1" } << QStringList {} << QStringList { "V1" };
        QTest::newRow("none") << QStringList {} << QStringList {} << QStringList {};
        QTest::newRow("duplicates stay")
            << QStringList { "Same" } << QStringList { "Same" } << QStringList { "Same", "Same" };
    }
    void theDeviceListRule()
    {
        QFETCH(QStringList, video);
        QFETCH(QStringList, muxed);
        QFETCH(QStringList, listed);
        DeviceMonikerList v, m;
        for (const auto& name : video)
            v << FakeCaptureDevices::video(name);
        for (const auto& name : muxed)
            m << FakeCaptureDevices::muxed(name);
        QStringList names;
        for (const auto& device : DeviceWizard::deviceList(v, m))
            names << device.displayName;
        QCOMPARE(names, listed);
    }

    void thePopUpListsVideoBeforeMuxed_data()
    {
        // Other tests call this function from their own _data slots to run once for each wizard.
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("first-run") << true;
        QTest::newRow("add-camera") << false;
    }
    void thePopUpListsVideoBeforeMuxed()
    {
        QFETCH(bool, firstRun);
        // The muxed device is plugged in first on purpose: the expected order must come from the
        // list rule and not from the order of plugging.
        devices->plug(dv);
        devices->plug(desk);
        DeviceWizard* wizard = make(firstRun);
        QCOMPARE(items(wizard), (QStringList { "Desk Cam", "DV Cam" }));
        QCOMPARE(wizard->videoDeviceNames(), (QStringList { "Desk Cam", "DV Cam" }));
        QCOMPARE(wizard->findChild<QComboBox*>(QStringLiteral("cboCameras"))->currentIndex(), 0);
        QCOMPARE(wizard->currentView(), wizard->findChild<LinkedView*>(QStringLiteral("view1")));
        wizard->close();
    }

    void aMuxedDeviceAloneIsListed()
    {
        devices->plug(dv);
        DeviceWizard* wizard = make(true);
        QCOMPARE(items(wizard), QStringList { "DV Cam" });
        wizard->close();
    }

    void theFirstRunWizardStoresTheNameAndAddsMyCam()
    {
        devices->plug(desk);
        devices->plug(dv);
        LogCapture log;
        QPointer<DeviceWizard> wizard = make(true);
        typeName(wizard, QStringLiteral("Harbour View"));
        goToLastPage(wizard);
        // Entry 1 is the muxed camera, as the video camera takes entry 0. Choosing it shows that
        // the payload follows the selection and not the default.
        wizard->findChild<QComboBox*>(QStringLiteral("cboCameras"))->setCurrentIndex(1);
        QTest::mouseClick(button(wizard, "butFinished"), Qt::LeftButton);

        QCOMPARE(test->settings->text(SETTS_CAM_NAME), QStringLiteral("Harbour View"));
        // The first-run wizard posts two notifications, and both carry the fixed name "My Cam".
        // The typed name goes only to the settings.
        QCOMPARE(postedNames(), (QStringList { NOTIF_CAM_ADD, NOTIF_CAM_ADD3 }));
        for (const auto& n : posted) {
            const QVariantMap payload = n.object.toMap();
            QCOMPARE(payload.value(SETTS_DEV_NAME).toString(), QStringLiteral("My Cam"));
            QCOMPARE(payload.value(SETTS_DEV_MONIKER).value<DeviceMoniker>(), dv);
        }
        QVERIFY(log.contains(QStringLiteral("WizardController: finish: Begin finishing wizard.")));
        closeAndCheckDeleted(wizard);
    }

    void theAddCameraWizardPostsTheTypedName()
    {
        devices->plug(desk);
        LogCapture log;
        QPointer<DeviceWizard> wizard = make(false);
        QVERIFY(log.contains(QStringLiteral("CamWizardController: awakeFromNib: called.")));
        typeName(wizard, QStringLiteral("Garden"));
        goToLastPage(wizard);
        QTest::mouseClick(button(wizard, "butFinished"), Qt::LeftButton);

        QCOMPARE(postedNames(), QStringList { NOTIF_CAM_ADD2 });
        const QVariantMap payload = posted.front().object.toMap();
        QCOMPARE(payload.value(SETTS_DEV_NAME).toString(), QStringLiteral("Garden"));
        QCOMPARE(payload.value(SETTS_DEV_MONIKER).value<DeviceMoniker>(), desk);
        // The add-camera wizard sends the typed name in its payload and leaves the stored camera
        // name at its starting value.
        QCOMPARE(test->settings->text(SETTS_CAM_NAME), QStringLiteral("My Webcam"));
        QCOMPARE(
            log.lines().filter(QStringLiteral("CamWizardController: finish: Device Details = ")).size(), 1);
        // The log line names the device itself, "Desk Cam", and not the typed "Garden".
        QVERIFY(log.lines()
                    .filter(QStringLiteral("CamWizardController: finish: Device Details = "))
                    .front()
                    .endsWith(QStringLiteral(", Device Name = Desk Cam")));
        closeAndCheckDeleted(wizard);
        // This line is written on destruction, so it can be looked for only after the deferred
        // delete has been delivered.
        QVERIFY(log.contains(QStringLiteral("CamWizardController: dealloc: called.")));
    }

    // A camera without a name would be an invisible row and a blank item in the main window.
    void theAddCameraWizardWantsAName_data()
    {
        // Blanks alone count as no name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("a name") << "Garden" << true;
        QTest::newRow("a name with blanks around") << "  Garden " << true;
    }
    void theAddCameraWizardWantsAName()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        devices->plug(desk);
        DeviceWizard* wizard = make(false);
        QTest::mouseClick(button(wizard, "butNext"), Qt::LeftButton);
        QVERIFY(
            wizard->currentView()->isAncestorOf(wizard->findChild<QLineEdit*>(QStringLiteral("txtName"))));
        QVERIFY(!button(wizard, "butNext")->isEnabled());
        typeName(wizard, name);
        QCOMPARE(button(wizard, "butNext")->isEnabled(), accepted);
        // Calling nextStep() directly goes around the disabled Next button, so the later checks on
        // finishing also run for a name that was refused.
        wizard->nextStep();
        wizard->nextStep();
        QCOMPARE(button(wizard, "butFinished")->isEnabled(), accepted);
        // finish() is called even when its button is disabled, so it has to refuse a missing name
        // by itself.
        wizard->finish();
        // Blanks around a name are trimmed: "  Garden " arrives as "Garden".
        if (accepted)
            QCOMPARE(
                posted.front().object.toMap().value(SETTS_DEV_NAME).toString(), QStringLiteral("Garden"));
        else
            QVERIFY(posted.empty());
        wizard->close();
    }

    void theFirstRunWizardNeedsNoName()
    {
        devices->plug(desk);
        DeviceWizard* wizard = make(true);
        QTest::mouseClick(button(wizard, "butNext"), Qt::LeftButton);
        QVERIFY(button(wizard, "butNext")->isEnabled());
        wizard->close();
    }

    void aCameraAlreadyListedIsMarkedAndNotOffered()
    {
        // Stored before the wizard opens, so that its first list already shows the desk camera as
        // added.
        test->settings->setValue(SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ desk }));
        devices->plug(desk);
        devices->plug(dv);
        DeviceWizard* wizard = make(false);
        QCOMPARE(items(wizard), (QStringList { "Desk Cam (already added)", "DV Cam" }));
        auto* pop = wizard->findChild<QComboBox*>(QStringLiteral("cboCameras"));
        // The first entry is marked, so the selection starts at the next one that can be added.
        QCOMPARE(pop->currentIndex(), 1);
        typeName(wizard, QStringLiteral("Porch"));
        goToLastPage(wizard);
        QVERIFY(button(wizard, "butFinished")->isEnabled());
        // The marked entry can still be selected, but this disables Finish, and a direct finish()
        // posts nothing.
        pop->setCurrentIndex(0);
        QVERIFY(!button(wizard, "butFinished")->isEnabled());
        wizard->finish();
        QVERIFY(posted.empty());
        // Still marked after the devices change.
        devices->unplug(dv);
        QCOMPARE(items(wizard), QStringList { "Desk Cam (already added)" });
        QCOMPARE(pop->currentText(), QStringLiteral("Desk Cam (already added)"));
        QVERIFY(!button(wizard, "butFinished")->isEnabled());
        wizard->close();
    }

    void finishReadsThePopUpAgain()
    {
        devices->plug(desk);
        devices->plug(dv);
        DeviceWizard* wizard = make(false);
        typeName(wizard, QStringLiteral("Porch"));
        auto* pop = wizard->findChild<QComboBox*>(QStringLiteral("cboCameras"));
        pop->setCurrentIndex(1);
        // Stores the muxed camera as the wizard's device. The selection then moves back to entry 0
        // without another such call, so finish() posts the desk camera only if it reads the pop-up
        // anew.
        wizard->setNewVideoDevice();
        QCOMPARE(wizard->videoDevice().value(), dv);
        pop->setCurrentIndex(0);
        wizard->finish();
        QCOMPARE(posted.front().object.toMap().value(SETTS_DEV_MONIKER).value<DeviceMoniker>(), desk);
    }

    void hotPlugKeepsThePopUpCurrent_data() { thePopUpListsVideoBeforeMuxed_data(); }
    void hotPlugKeepsThePopUpCurrent()
    {
        QFETCH(bool, firstRun);
        devices->plug(desk);
        QPointer<DeviceWizard> wizard = make(firstRun);
        // Started after the wizard opened, so the count below covers only what plugging and
        // unplugging write.
        LogCapture log;
        devices->plug(dv);
        QCOMPARE(items(wizard), (QStringList { "Desk Cam", "DV Cam" }));
        devices->unplug(desk);
        QCOMPARE(items(wizard), QStringList { "DV Cam" });
        QCOMPARE(wizard->videoDevices(), DeviceMonikerList { dv });
        QVERIFY(wizard->isVisible());
        // The line starts with the class name of the wizard that was opened, so one check serves
        // both. One plug and one unplug make two lines.
        const QString trace = wizard->metaObject()->className()
            + QStringLiteral(": devicesDidChange: Device changed notification.");
        QCOMPARE(log.count(trace), 2);
        // Another capture layer's events are not this wizard's business.
        test->bus.post(CAPTURE_DEVICE_CONNECTED, QVariant::fromValue(desk), nullptr);
        QCOMPARE(log.count(trace), 2);
        wizard->close();
    }

    void cancellingPostsNothing_data() { thePopUpListsVideoBeforeMuxed_data(); }
    void cancellingPostsNothing()
    {
        QFETCH(bool, firstRun);
        devices->plug(desk);
        QPointer<DeviceWizard> wizard = make(firstRun);
        typeName(wizard, QStringLiteral("Ignored"));
        goToLastPage(wizard);
        QTest::mouseClick(button(wizard, "butCancel"), Qt::LeftButton);
        QVERIFY(posted.empty());
        // The typed "Ignored" must not reach the settings, even though the last page was reached.
        QCOMPARE(test->settings->text(SETTS_CAM_NAME), QStringLiteral("My Webcam"));
        closeAndCheckDeleted(wizard);
    }

    void withoutADeviceFinishingDoesNothing_data() { thePopUpListsVideoBeforeMuxed_data(); }
    void withoutADeviceFinishingDoesNothing()
    {
        QFETCH(bool, firstRun);
        QPointer<DeviceWizard> wizard = make(firstRun);
        // With a name given, the missing device is the only reason left for Finish to be disabled.
        typeName(wizard, QStringLiteral("Porch"));
        goToLastPage(wizard);
        QVERIFY(button(wizard, "butFinished")->isVisible());
        QVERIFY(!button(wizard, "butFinished")->isEnabled());
        wizard->finish();
        // Without this delivery, a wizard already marked for deletion would still look alive in
        // the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!wizard.isNull());
        QVERIFY(wizard->isVisible());
        QVERIFY(posted.empty());
        QCOMPARE(test->settings->text(SETTS_CAM_NAME), QStringLiteral("My Webcam"));
        // A camera plugged in now can be finished with.
        devices->plug(desk);
        QVERIFY(button(wizard, "butFinished")->isEnabled());
        devices->unplug(desk);
        QVERIFY(!button(wizard, "butFinished")->isEnabled());
        wizard->close();
    }

    void pagesStepAlongTheirLinks()
    {
        devices->plug(desk);
        DeviceWizard* wizard = make(true);
        auto* box = wizard->findChild<QStackedWidget*>(QStringLiteral("contentBox"));
        auto* first = wizard->findChild<LinkedView*>(QStringLiteral("view1"));
        auto* last = wizard->findChild<LinkedView*>(QStringLiteral("view4"));
        QVERIFY(!button(wizard, "butPrevious")->isEnabled());
        QVERIFY(!button(wizard, "butFinished")->isVisible());
        // The first page has no page before it, so stepping back leaves the wizard where it is.
        wizard->previousStep();
        QCOMPARE(wizard->currentView(), first);
        // Five steps are more than the three links from view1 to view4, so the surplus ones must
        // stay on the last page.
        for (int i = 0; i < 5; ++i)
            wizard->nextStep();
        QCOMPARE(wizard->currentView(), last);
        QCOMPARE(box->currentWidget(), last);
        QVERIFY(!button(wizard, "butNext")->isVisible());
        wizard->previousStep();
        // The wizard's own idea of the current page and the page shown in the stack must move
        // together.
        QCOMPARE(wizard->currentView(), last->prevView());
        QCOMPARE(box->currentWidget(), last->prevView());
        wizard->close();
    }
};

QTEST_MAIN(TestWizards)
#include "tst_Wizards.moc"
