// Cameras through PipeWire: against a PipeWire daemon of the test's own (with
// its session manager, in a runtime folder of the test's own) that carries a
// published test camera node, the station lists the camera once, opens it
// through PipeWire and broadcasts from it while a second program reads the
// same node; when the node goes the camera is unavailable, and it is live
// again within 2 s of the node coming back. A camera also listed directly is
// opened through PipeWire, and directly again when its node goes. The
// controller runs over the real capture layer; the live-image client uploads
// to a loopback peer. Skipped only where PipeWire is not installed.
#include "CapturedStation.h"
#include "FakeGstDeviceProvider.h"
#include "PipeWireSession.h"
#include "StationBinary.h"

#include "capture/CameraData.h"
#include "capture/CameraStatus.h"
#include "platform/Keys.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString nodeName = QStringLiteral("zelvanor_test_camera");
const QString serial = QStringLiteral("ZELV-PW-0001");

struct Station : CapturedStation {
    QList<CameraStatus> statuses;

    Station()
    {
        h.test.bus.addObserver(this, Keys::CAMERA_STATE_DID_CHANGE,
            [this](const Notification& n) { statuses << n.object.value<CameraStatus>(); });
    }
    ~Station()
    {
        h.test.bus.removeObserver(this);
        h.controller.reset();
    }

    // The listed cameras with the test serial, once the monitor lists one.
    DeviceMonikerList listed()
    {
        DeviceMonikerList found;
        (void)pumpUntil([&] {
            found.clear();
            for (const DeviceMoniker& moniker : devices->inputDevices(QStringLiteral("video"))) {
                if (moniker.stableId == serial)
                    found << moniker;
            }
            return !found.isEmpty();
        });
        return found;
    }
    // Saved as "My Cam", signed in, servers found: the live image uploads.
    void saveAndStart(const DeviceMoniker& camera)
    {
        h.saveCameras({ QStringLiteral("My Cam") });
        h.settings().setValue(Keys::SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ camera }));
        startServices();
        h.controller->reflector()->setStatus(true);
    }
    FramePtr frame() { return h.controller->frameSource().currentFrame().take(); }
    CameraStatus status() const { return statuses.isEmpty() ? CameraStatus {} : statuses.last(); }
};
} // namespace

class TestPipeWireCamera : public QObject {
    Q_OBJECT

    std::unique_ptr<PipeWireSession> pipeWire;

private slots:
    void initTestCase()
    {
        const QString missing = PipeWireSession::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(
                QStringLiteral("PipeWire is not installed (missing: %1); scripts/setup installs it")
                    .arg(missing)));
        pipeWire = std::make_unique<PipeWireSession>();
        QVERIFY2(pipeWire->start(), qPrintable(pipeWire->error()));
        // Before this process's first PipeWire client connects.
        pipeWire->enterThisProcess();
        FakeGstDeviceProvider::registerOnce();
    }
    void init() { QVERIFY(pipeWire->publishCamera(nodeName, QStringLiteral("Porch-Cam"), serial)); }
    void cleanup() { pipeWire->removeCamera(nodeName); }

    void theProgramListsThePipeWireCamera()
    {
        QTemporaryDir directory;
        StationBinary station(
            directory.filePath(QStringLiteral("Zelvanor.conf")), directory.filePath("logs"));
        // The program's own environment is this process's, now pointed at the test daemon.
        QVERIFY(station.start({ QStringLiteral("--list-cameras") }));
        QVERIFY(station.waitForFinished());
        QVERIFY2(station.exitedNormally() && station.exitCode() == 0, qPrintable(station.output()));
        QVERIFY2(station.output().split('\n').contains(QStringLiteral("Porch-Cam\t") + serial + "\tpipewire"),
            qPrintable(station.output()));
    }

    void broadcastsWhileAnotherProgramReadsTheCameraAndFollowsTheNode()
    {
        Station station;
        const DeviceMonikerList cameras = station.listed();
        QCOMPARE(cameras.size(), 1);
        QCOMPARE(station.devices->routeOf(cameras.first()), QStringLiteral("pipewire"));
        station.saveAndStart(cameras.first());
        QVERIFY(station.pumpUntil([&] { return station.uploads() >= 3; }, 50ms));
        QCOMPARE(station.status(),
            (CameraStatus { CameraStatus::State::Live, QStringLiteral("Porch-Cam"), {}, "pipewire" }));
        // A second program reads the same node while the station broadcasts:
        // the station's frames (delivered on the streaming thread) keep coming.
        const FramePtr beforeReading = station.frame();
        QVERIFY(beforeReading);
        QCOMPARE(pipeWire->readFrames(nodeName, 30), 0);
        const FramePtr afterReading = station.frame();
        QVERIFY(afterReading && afterReading != beforeReading);
        const int uploadsBefore = station.uploads();
        QVERIFY(station.pumpUntil([&] { return station.uploads() >= uploadsBefore + 3; }, 50ms));

        // The node goes: unavailable, no frame held.
        pipeWire->removeCamera(nodeName);
        QVERIFY(station.pumpUntil([&] { return !station.frame(); }));
        QVERIFY(
            station.pumpUntil([&] { return station.status().state == CameraStatus::State::Unavailable; }));

        // It comes back: reopened with no virtual time passing, so not by the
        // retry 2 s on but by the node's own return.
        QVERIFY(pipeWire->publishCamera(nodeName, QStringLiteral("Porch-Cam"), serial));
        QVERIFY(station.pumpUntil([&] { return station.frame() != nullptr; }));
        QVERIFY(station.pumpUntil([&] { return station.status().state == CameraStatus::State::Live; }));
        QCOMPARE(station.status().route, QStringLiteral("pipewire"));
        const int uploadsBack = station.uploads();
        QVERIFY(station.pumpUntil([&] { return station.uploads() >= uploadsBack + 3; }, 50ms));
        QVERIFY(station.h.test.alerts.shown.empty());
    }

    void aCameraListedBothWaysIsOpenedThroughPipeWireThenDirectly()
    {
        Station station;
        GstDevice* direct = FakeGstDeviceProvider::plug(QStringLiteral("Porch Cam"), serial);
        QVERIFY(station.pumpUntil([&] {
            const DeviceMonikerList cameras = station.listed();
            return cameras.size() == 1 && station.devices->routeOf(cameras.first()) == "pipewire";
        }));
        QCOMPARE(station.listed().size(), 1);
        station.saveAndStart(station.listed().first());
        QVERIFY(station.pumpUntil([&] { return station.status().state == CameraStatus::State::Live; }));
        QCOMPARE(station.status().route, QStringLiteral("pipewire"));
        QVERIFY(station.frame());

        // Without its node the camera is still there directly: opened that way at once.
        pipeWire->removeCamera(nodeName);
        QVERIFY(station.pumpUntil([&] {
            return station.status().state == CameraStatus::State::Live
                && station.status().route == QLatin1String("zelvanorfakecameras");
        }));
        QCOMPARE(station.listed().size(), 1);
        QVERIFY(station.frame());
        FakeGstDeviceProvider::unplug(direct);
    }
};

QTEST_MAIN(TestPipeWireCamera)
#include "tst_PipeWireCamera.moc"
