#include "FakeGstDeviceProvider.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "capture/CaptureControl.h"
#include "capture/CaptureHost.h"
#include "capture/CurrentFrame.h"
#include "platform/Keys.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/GstCaptureDevices.h"

#include <QtTest>

#include <atomic>

namespace {
constexpr int waitMs = 15000;

struct FrameCounter {
    std::atomic<int> frames { 0 };
    std::atomic<bool> wellFormed { true };
    CaptureSession::FrameHandler handler()
    {
        return [this](FramePtr frame) {
            const bool ok = frame && frame->width == 320 && frame->height == 240 && frame->stride >= 320 * 4
                && frame->pixels && frame->pixels[3] == 0xff;
            if (!ok)
                wellFormed = false;
            ++frames;
        };
    }
};

class OneCameraHost : public CaptureHost {
public:
    OneCameraHost(SettingsStore& settings, const DeviceMoniker& camera)
        : cameras(settings)
    {
        names << camera.displayName;
        cameras.mydevices << camera.displayName;
        cameras.deviceStates << QStringLiteral("0");
        cameras.deviceMonikers = DeviceMonikerList { camera };
    }
    int selectedCameraIndex() const override { return 0; }
    const QStringList& videoDevices() const override { return names; }
    void setVideoDevices(const QStringList& value) override { names = value; }
    CameraData& cameraData() override { return cameras; }
    QWidget* sheetWindow() const override { return nullptr; }
    QStringList names;
    CameraData cameras;
};

QStringList namesOf(const DeviceMonikerList& list)
{
    QStringList names;
    for (const auto& moniker : list)
        names << moniker.displayName;
    return names;
}
} // namespace

class TestGstCapture : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> test;

    // Opens `moniker`, runs a session until frames arrive, then stops it.
    void runCamera(GstCaptureDevices& devices, const DeviceMoniker& moniker)
    {
        QString error;
        auto camera = devices.open(moniker, &error);
        QVERIFY2(camera, qPrintable(error));
        auto session = devices.createSession();
        FrameCounter counter, previewed;
        session->setFrameHandler(counter.handler());
        session->setPreviewHandler(previewed.handler());
        QVERIFY2(session->addInput(*camera, &error), qPrintable(error));
        session->startRunning();
        QVERIFY(session->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 3 && previewed.frames >= 3, waitMs);
        QVERIFY(counter.wellFormed);
        session->stopRunning();
        session->removeInput();
        camera->close();
        QVERIFY(!session->isRunning());
    }

private slots:
    void initTestCase() { FakeGstDeviceProvider::registerOnce(); }
    void init() { test = std::make_unique<TestPlatform>(); }

    void theTestPatternIsListedAfterTheRealCameras()
    {
        GstCaptureDevices devices(test->bus, true);
        GstDevice* plugged = FakeGstDeviceProvider::plug(QStringLiteral("Desk Cam"), QStringLiteral("SN-1"));
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        QTRY_VERIFY_WITH_TIMEOUT(namesOf(devices.inputDevices(video)).contains(QStringLiteral("Desk Cam")), waitMs);
        const DeviceMonikerList list = devices.inputDevices(video);
        QCOMPARE(list.back(), GstCaptureDevices::testPattern());
        QCOMPARE(list.back().displayName, QStringLiteral("Test Pattern"));
        FakeGstDeviceProvider::unplug(plugged);

        GstCaptureDevices withoutPattern(test->bus, false);
        QVERIFY(!withoutPattern.inputDevices(video).contains(GstCaptureDevices::testPattern()));
    }

    void theTestPatternDeliversFramesAndReopens()
    {
        GstCaptureDevices devices(test->bus, true);
        runCamera(devices, GstCaptureDevices::testPattern());
        runCamera(devices, GstCaptureDevices::testPattern());
    }

    void aPluggedCameraOpensThroughItsDeviceElement()
    {
        GstCaptureDevices devices(test->bus, false);
        GstDevice* plugged = FakeGstDeviceProvider::plug(QStringLiteral("USB Cam"), QStringLiteral("SN-USB"));
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputDevices(video).size() == 1, waitMs);
        const DeviceMoniker moniker = devices.inputDevices(video).front();
        QCOMPARE(moniker.stableId, QStringLiteral("SN-USB"));
        runCamera(devices, moniker);
        FakeGstDeviceProvider::unplug(plugged);
    }

    void anAbsentCameraFailsWithADescription()
    {
        GstCaptureDevices devices(test->bus, false);
        QString error;
        QVERIFY(!devices.open(GstCaptureDevices::testPattern(), &error));
        QCOMPARE(error, QStringLiteral("The camera “Test Pattern” is not connected."));
        QVERIFY(!devices.open(DeviceMoniker { "video", "gone", "Old Cam" }, &error));
        QCOMPARE(error, QStringLiteral("The camera “Old Cam” is not connected."));
    }

    void hotPlugIsPostedOnTheMainThread()
    {
        GstCaptureDevices devices(test->bus, false);
        QList<QPair<QString, DeviceMoniker>> events;
        test->bus.addObserver(this, Keys::CAPTURE_DEVICE_CONNECTED, [&](const Notification& n) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            events.append({ n.name, n.object.value<DeviceMoniker>() });
        }, static_cast<const CaptureDevices*>(&devices));
        test->bus.addObserver(this, Keys::CAPTURE_DEVICE_DISCONNECTED, [&](const Notification& n) {
            events.append({ n.name, n.object.value<DeviceMoniker>() });
        }, static_cast<const CaptureDevices*>(&devices));

        GstDevice* dv = FakeGstDeviceProvider::plug(QStringLiteral("DV Cam"), QStringLiteral("SN-DV"), true);
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, waitMs);
        QCOMPARE(events.front().first, QString::fromLatin1(Keys::CAPTURE_DEVICE_CONNECTED));
        QCOMPARE(events.front().second.kind, QStringLiteral("muxed"));
        QCOMPARE(namesOf(devices.inputDevices(QStringLiteral("muxed"))), QStringList { QStringLiteral("DV Cam") });
        QVERIFY(devices.inputDevices(QStringLiteral("video")).isEmpty());

        FakeGstDeviceProvider::unplug(dv);
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, waitMs);
        QCOMPARE(events.back().first, QString::fromLatin1(Keys::CAPTURE_DEVICE_DISCONNECTED));
        QVERIFY(devices.inputDevices(QStringLiteral("muxed")).isEmpty());
        test->bus.removeObserver(this);
    }

    void theControlKeepsTheLatestFrameOfTheTestPattern()
    {
        GstCaptureDevices devices(test->bus, true);
        OneCameraHost host(*test->settings, GstCaptureDevices::testPattern());
        CurrentFrame current;
        CaptureControl control(host, test->platform(), devices, current);
        control.setSelectedDevice(0);
        QVERIFY(control.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(current.take() != nullptr, waitMs);
        const FramePtr first = current.take();
        QTRY_VERIFY_WITH_TIMEOUT(current.take() != first, waitMs);

        control.setSelectedVideoDevice(std::nullopt);
        QVERIFY(!control.isRunning());
        const FramePtr last = current.take();
        QVERIFY(last);
        QTest::qWait(100);
        QCOMPARE(current.take(), last);

        control.setSelectedDevice(0);
        QTRY_VERIFY_WITH_TIMEOUT(current.take() != last, waitMs);
        QVERIFY(test->alerts.shown.empty());
    }
};

QTEST_MAIN(TestGstCapture)
#include "tst_GstCapture.moc"
