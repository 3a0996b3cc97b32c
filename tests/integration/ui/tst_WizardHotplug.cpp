// A camera plugged in and out through GStreamer's device monitor (a fake
// device provider) shows up in, and leaves, an open wizard's pop-up.
#include "FakeGstDeviceProvider.h"
#include "TestPlatform.h"

#include "platform/capture/GstCaptureDevices.h"
#include "ui/CamWizardController.h"

#include <QComboBox>
#include <QtTest>

namespace {
// An upper limit only: the QTRY macros poll and go on as soon as the condition holds.
constexpr int waitMs = 15000;

QStringList items(const QComboBox* pop)
{
    QStringList names;
    for (int i = 0; i < pop->count(); ++i)
        names << pop->itemText(i);
    return names;
}
} // namespace

class TestWizardHotplug : public QObject {
    Q_OBJECT
private slots:
    // The provider has to be registered before a test creates GstCaptureDevices, so that its
    // device monitor can find it.
    void initTestCase() { FakeGstDeviceProvider::registerOnce(); }

    void aCameraComesAndGoesInTheOpenWizard()
    {
        TestPlatform test;
        GstCaptureDevices devices(test.bus, true);
        QPointer<CamWizardController> wizard = CamWizardController::open(test.platform(), devices);
        auto* pop = wizard->findChild<QComboBox*>(QStringLiteral("cboCameras"));
        QCOMPARE(items(pop).last(), QStringLiteral("Test Pattern"));

        GstDevice* usb = FakeGstDeviceProvider::plug(QStringLiteral("USB Cam"), QStringLiteral("SN-HOT"));
        QTRY_VERIFY_WITH_TIMEOUT(items(pop).contains(QStringLiteral("USB Cam")), waitMs);
        // Real cameras come before the built-in one.
        QVERIFY(items(pop).indexOf(QStringLiteral("USB Cam"))
            < items(pop).indexOf(QStringLiteral("Test Pattern")));
        GstDevice* dv = FakeGstDeviceProvider::plug(QStringLiteral("DV Cam"), QStringLiteral("SN-DV"), true);
        QTRY_VERIFY_WITH_TIMEOUT(items(pop).contains(QStringLiteral("DV Cam")), waitMs);
        QCOMPARE(items(pop).last(), QStringLiteral("DV Cam"));

        FakeGstDeviceProvider::unplug(usb);
        QTRY_VERIFY_WITH_TIMEOUT(!items(pop).contains(QStringLiteral("USB Cam")), waitMs);
        QVERIFY(wizard->isVisible());
        FakeGstDeviceProvider::unplug(dv);
        QTRY_VERIFY_WITH_TIMEOUT(!items(pop).contains(QStringLiteral("DV Cam")), waitMs);
        wizard->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(wizard.isNull());
    }
};

// The wizard is a widget, so this needs the full application object and not the GUI-less one.
QTEST_MAIN(TestWizardHotplug)
#include "tst_WizardHotplug.moc"
