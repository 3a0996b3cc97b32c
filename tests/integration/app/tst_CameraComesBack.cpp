// A saved camera that goes away while the station runs (pulled out, or taken
// by another program) leaves the station holding no frame: nothing stale is
// served at "/" or uploaded. It comes back by itself: at once when the device
// monitor lists it again, after a back-off when no device event comes. The
// controller runs over the real capture layer with a fake device provider,
// the real live-image client uploads to a loopback peer, and the real local
// server answers "/". Virtual time moves only when a test moves it.
#include "CapturedStation.h"
#include "FakeGstDeviceProvider.h"
#include "LogCapture.h"
#include "RawHttpClient.h"

#include "capture/CameraData.h"
#include "capture/CameraStatus.h"
#include "platform/Keys.h"
#include "remote/DirectAccess.h"
#include "remote/MyHTTPServer.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString noImage = QStringLiteral("MainController: captureFrame: no image so starting timer again");

struct Station : CapturedStation {
    // Waits for the device monitor to list the camera; its moniker.
    DeviceMoniker listed(const QString& serial)
    {
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        DeviceMoniker found;
        // A camera never listed gives a null moniker, which the test's checks catch.
        (void)QTest::qWaitFor(
            [&] {
                for (const DeviceMoniker& moniker : devices->inputDevices(video)) {
                    if (moniker.stableId == serial)
                        found = moniker;
                }
                return !found.isNull();
            },
            waitMs);
        return found;
    }
    // Saved by an earlier run as "My Cam".
    void save(const DeviceMoniker& camera)
    {
        h.saveCameras({ QStringLiteral("My Cam") });
        h.settings().setValue(Keys::SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ camera }));
    }
    bool holdsAFrame() { return h.controller->frameSource().currentFrame().take() != nullptr; }

    // Moves virtual time by `duration` while the event loop runs.
    void pumpFor(std::chrono::milliseconds duration)
    {
        for (auto moved = 0ms; moved < duration; moved += 50ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            h.test.scheduler.advance(50ms);
        }
        QCoreApplication::processEvents();
    }
    // The status line of the local server's answer to "/".
    QByteArray statusOfRoot()
    {
        RawHttpClient client(h.controller->directAccess().localServer().httpServer()->port());
        const QByteArray answer = client.get("/");
        return answer.left(answer.indexOf("\r\n"));
    }
};
} // namespace

class TestCameraComesBack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FakeGstDeviceProvider::registerOnce(); }

    void aCameraPulledOutWhileBroadcastingServesNothingStaleAndComesBackWhenPluggedIn()
    {
        Station station;
        GstDevice* camera
            = FakeGstDeviceProvider::plug(QStringLiteral("Desk Cam"), QStringLiteral("SN-DESK"));
        station.save(station.listed(QStringLiteral("SN-DESK")));
        station.startServices();
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }));
        station.h.controller->reflector()->setStatus(true);
        QVERIFY(station.pumpUntil([&] { return station.uploads() >= 3; }, 50ms));
        QCOMPARE(station.statusOfRoot(), QByteArray("HTTP/1.1 200 OK"));

        LogCapture log;
        QList<CameraStatus::State> states;
        station.h.test.bus.addObserver(&states, Keys::CAMERA_STATE_DID_CHANGE,
            [&](const Notification& n) { states << n.object.value<CameraStatus>().state; });
        FakeGstDeviceProvider::unplug(camera);
        QVERIFY(station.pumpUntil([&] { return !station.holdsAFrame(); }));
        // An upload already on its way when the camera went may still land.
        QTest::qWait(200);
        const int uploadsBefore = station.uploads();
        station.pumpFor(10s);
        QCOMPARE(station.uploads(), uploadsBefore);
        QCOMPARE(station.statusOfRoot(), QByteArray("HTTP/1.1 404 Not Found"));
        QVERIFY(station.h.test.alerts.shown.empty());
        QCOMPARE(station.h.view.lastPreview().pixel(5, 5), qRgb(0x20, 0x22, 0x26));
        // Fifty grabs retried, one line; one line for the change of state.
        QCOMPARE(log.count(noImage), 1);
        QCOMPARE(log.lines().filter(QStringLiteral("CameraWatch: stateChanged:")).size(), 1);
        QCOMPARE(states, QList<CameraStatus::State> { CameraStatus::State::Unavailable });

        // Plugged back: frames within 2 s with no virtual time passing, so no
        // retry timer can have done it; then the live loop carries on.
        QElapsedTimer replugged;
        replugged.start();
        camera = FakeGstDeviceProvider::plug(QStringLiteral("Desk Cam"), QStringLiteral("SN-DESK"));
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }, 0ms, 2000));
        QVERIFY2(replugged.elapsed() < 2000, qPrintable(QString::number(replugged.elapsed())));
        QVERIFY(station.pumpUntil([&] { return station.uploads() >= uploadsBefore + 3; }, 50ms));
        QCOMPARE(station.statusOfRoot(), QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(station.h.test.alerts.shown.empty());
        QCOMPARE(states,
            (QList<CameraStatus::State> { CameraStatus::State::Unavailable, CameraStatus::State::Live }));
        station.h.test.bus.removeObserver(&states);
        FakeGstDeviceProvider::unplug(camera);
    }

    void aCameraFailingWithoutADeviceEventIsRetriedWithABackOff()
    {
        Station station;
        GstDevice* camera
            = FakeGstDeviceProvider::plug(QStringLiteral("Busy Cam"), QStringLiteral("SN-BUSY"));
        station.save(station.listed(QStringLiteral("SN-BUSY")));
        station.h.start();
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }));
        const int opened = FakeGstDeviceProvider::elementsMade(camera);

        // Taken by another program: the stream fails and the first retry is refused.
        FakeGstDeviceProvider::breakStream(camera, 1);
        QVERIFY(station.pumpUntil([&] { return !station.holdsAFrame(); }));
        station.pumpFor(1900ms);
        QCOMPARE(FakeGstDeviceProvider::elementsMade(camera), opened);
        station.pumpFor(100ms);
        QCOMPARE(FakeGstDeviceProvider::elementsMade(camera), opened + 1);
        QVERIFY(!station.holdsAFrame());
        // The next try comes twice as late, and the camera is free again by then.
        station.pumpFor(3900ms);
        QCOMPARE(FakeGstDeviceProvider::elementsMade(camera), opened + 1);
        station.pumpFor(100ms);
        QCOMPARE(FakeGstDeviceProvider::elementsMade(camera), opened + 2);
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }));
        QVERIFY(station.h.test.alerts.shown.empty());
        FakeGstDeviceProvider::unplug(camera);
    }

    // Virtual time moves only while no frame is awaited, so the retries
    // counted are the watch's own, whatever the machine's pace.
    void aCameraThatOpensWedgedOrGoesQuietIsReopened()
    {
        Station station;
        GstDevice* camera
            = FakeGstDeviceProvider::plug(QStringLiteral("Quiet Cam"), QStringLiteral("SN-QUIET"));
        station.save(station.listed(QStringLiteral("SN-QUIET")));
        const auto made = [&] { return FakeGstDeviceProvider::elementsMade(camera); };
        // The first open is wedged: no error, no frame.
        FakeGstDeviceProvider::silence(camera, 1);
        station.startServices();
        QVERIFY(station.pumpUntil([&] { return made() == 1; }));
        // Failed at the first-frame time-out, reopened two seconds later.
        station.pumpFor(11900ms);
        QCOMPARE(made(), 1);
        QVERIFY(!station.holdsAFrame());
        QVERIFY(station.pumpUntil([&] { return made() == 2; }, 50ms));
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }));

        // Live, then quiet while still open; the first reopen is wedged too.
        FakeGstDeviceProvider::silence(camera, 1);
        station.pumpFor(3900ms);
        QVERIFY(station.holdsAFrame());
        QVERIFY(station.pumpUntil([&] { return !station.holdsAFrame(); }, 50ms));
        QCOMPARE(station.statusOfRoot(), QByteArray("HTTP/1.1 404 Not Found"));
        // Reopened on the back-off, 2 s and then 4 s apart, until one delivers.
        station.pumpFor(1900ms);
        QCOMPARE(made(), 2);
        station.pumpFor(100ms);
        QCOMPARE(made(), 3);
        station.pumpFor(3900ms);
        QCOMPARE(made(), 3);
        QVERIFY(!station.holdsAFrame());
        station.pumpFor(100ms);
        QCOMPARE(made(), 4);
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }));
        FakeGstDeviceProvider::unplug(camera);
    }

    void anotherCameraPluggedInDoesNotReplaceTheSavedOne()
    {
        Station station;
        GstDevice* saved
            = FakeGstDeviceProvider::plug(QStringLiteral("Desk Cam"), QStringLiteral("SN-SAVED"));
        const DeviceMoniker savedCamera = station.listed(QStringLiteral("SN-SAVED"));
        station.save(savedCamera);
        station.h.start();
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }));
        FakeGstDeviceProvider::unplug(saved);
        QVERIFY(station.pumpUntil([&] { return !station.holdsAFrame(); }));

        GstDevice* other
            = FakeGstDeviceProvider::plug(QStringLiteral("Desk Cam"), QStringLiteral("SN-OTHER"));
        station.listed(QStringLiteral("SN-OTHER"));
        station.pumpFor(5s);
        QVERIFY(!station.holdsAFrame());
        QCOMPARE(FakeGstDeviceProvider::elementsMade(other), 0);
        QCOMPARE(station.h.controller->cameras().cameraData().deviceMonikers.value(),
            DeviceMonikerList { savedCamera });
        QCOMPARE(station.h.view.cameraNames, QStringList { QStringLiteral("My Cam") });

        saved = FakeGstDeviceProvider::plug(QStringLiteral("Desk Cam"), QStringLiteral("SN-SAVED"));
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }, 0ms, 2000));
        QCOMPARE(FakeGstDeviceProvider::elementsMade(other), 0);
        FakeGstDeviceProvider::unplug(saved);
        FakeGstDeviceProvider::unplug(other);
    }

    void aSavedCameraMissingAtStartOpensWhenPluggedIn()
    {
        Station station;
        GstDevice* camera
            = FakeGstDeviceProvider::plug(QStringLiteral("Late Cam"), QStringLiteral("SN-LATE"));
        const DeviceMoniker late = station.listed(QStringLiteral("SN-LATE"));
        FakeGstDeviceProvider::unplug(camera);
        QVERIFY(station.pumpUntil(
            [&] { return station.devices->inputDevices(QStringLiteral("video")).isEmpty(); }));
        station.save(late);
        station.h.start();
        // The open at start tells why, as it always has; nothing more is shown.
        QCOMPARE(station.h.test.alerts.shown.size(), std::size_t(1));
        QCOMPARE(station.h.test.alerts.shown.front().message,
            QStringLiteral("The camera “Late Cam” is not connected."));
        station.pumpFor(3s);
        QVERIFY(!station.holdsAFrame());

        camera = FakeGstDeviceProvider::plug(QStringLiteral("Late Cam"), QStringLiteral("SN-LATE"));
        QVERIFY(station.pumpUntil([&] { return station.holdsAFrame(); }, 0ms, 2000));
        QCOMPARE(station.h.test.alerts.shown.size(), std::size_t(1));
        FakeGstDeviceProvider::unplug(camera);
    }
};

QTEST_MAIN(TestCameraComesBack)
#include "tst_CameraComesBack.moc"
