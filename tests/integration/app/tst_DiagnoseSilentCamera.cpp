// --diagnose's camera check against a camera that opens and never sends a
// frame: the row fails at the station's own first-frame time-out (not a
// warning at the run's deadline), and the camera is let go.
#include "FakeCapture.h"
#include "TestPlatform.h"

#include "app/Diagnose.h"
#include "app/StationHealth.h"
#include "capture/CameraData.h"
#include "capture/CameraWatch.h"
#include "platform/Keys.h"

#include <QtTest>

class TestDiagnoseSilentCamera : public QObject {
    Q_OBJECT

private slots:
    void aCameraWithoutAFirstFrameFailsItsRow()
    {
        TestPlatform test;
        test.settings->setValue(Keys::SETTS_HTTP_PORT, 0);
        const DeviceMoniker silent = FakeCaptureDevices::video(QStringLiteral("Silent Cam"));
        test.settings->setValue(Keys::SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ silent }));
        FakeCaptureDevices cameras(&test.bus);
        cameras.plug(silent);
        Platform platform = test.platform();
        platform.capture = &cameras;
        StationHealth health(test.bus);
        Diagnose diagnose(platform, health, nullptr);
        diagnose.start([] {});
        QTRY_COMPARE(cameras.journal.contains(QStringLiteral("start")), true);

        test.scheduler.advance(CameraWatch::firstFrameTimeout - std::chrono::milliseconds(100));
        QCOMPARE(health.entry(StationHealth::Area::Camera).state, StationHealth::State::Unknown);
        test.scheduler.advance(std::chrono::milliseconds(100));
        const StationHealth::Entry& row = health.entry(StationHealth::Area::Camera);
        QCOMPARE(row.state, StationHealth::State::Fail);
        QCOMPARE(row.text, QStringLiteral("Silent Cam is unavailable (no first frame within 10 s)"));
        QCOMPARE(cameras.openCount, 0);
    }
};

QTEST_GUILESS_MAIN(TestDiagnoseSilentCamera)
#include "tst_DiagnoseSilentCamera.moc"
