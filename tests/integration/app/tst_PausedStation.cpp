// A paused station lets no camera frame out: the main controller with the
// real service clients, the real capture layer over a fake camera and the
// real local server, against the station service, timers twenty times
// faster. While paused, every start command the service sends over XMPP is
// answered with one paused picture, the archive sends nothing, "/" answers
// the paused picture, heartbeats go on, and the camera is closed; on resume
// it opens again and camera frames flow.
#include "FakeAlerts.h"
#include "FakeGstDeviceProvider.h"
#include "FakeMainWindowView.h"
#include "NoRouterPortMapper.h"
#include "RawHttpClient.h"
#include "ScaledScheduler.h"
#include "SignedInSettings.h"
#include "StationServiceProcess.h"
#include "TestFrames.h"

#include "app/Defaults.h"
#include "app/MainController.h"
#include "app/StationServiceFactory.h"
#include "app/StationState.h"
#include "capture/CameraData.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/NetworkMonitor.h"
#include "platform/NotificationBus.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/http/StationHttpClient.h"
#include "remote/DirectAccess.h"
#include "remote/MyHTTPServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Divides the station's timer intervals; waits written in station time are divided by it too,
// while waitMs stays in real time.
constexpr int timeFactor = 20;
constexpr int waitMs = 20000;
// The paused picture's background; the fake camera's is black.
const QColor pausedBackground(0x26, 0x2a, 0x33);

// One complete station inside the test process. The constructor only prepares settings;
// useCamera() then stores the camera, and launch() builds the services and the controller that
// work with them. Members are built in declaration order, so directory must stand before settings,
// and bus before devices.
struct Station {
    QTemporaryDir directory;
    SettingsStore settings { directory.filePath(QStringLiteral("Zelvanor.conf")) };
    MemorySecretStore secrets;
    NotificationBus bus;
    ScaledScheduler scheduler { timeFactor };
    StationHttpClient http;
    FakeAlerts alerts;
    FakeBrowser browser;
    Configuration config;
    NetworkMonitor network;
    FakeMainWindowView view;
    GstCaptureDevices devices { bus, false };
    std::unique_ptr<StationServiceFactory> services;
    StationState state;
    NoRouterPortMapper portMapper;
    std::unique_ptr<MainController> controller;

    Station(const StationServiceProcess& service, const QStringList& account)
    {
        settings.setSecretStore(&secrets, QString::fromLatin1(Keys::SETTS_PASSWORD));
        settings.registerDefaults(Defaults::registered());
        // The name and password must be the ones initTestCase registered with the service.
        SignedInSettings::write(
            settings, config, service, QStringLiteral("pauser"), QStringLiteral("pw42"), account);
        using namespace Keys;
        // Archiving is switched on so that an unchanged archive count during the pause proves
        // something.
        settings.setBool(SETTS_ARCHIVE, true);
        settings.setValue(SETTS_ARCHIVE_RATE, 1);
        settings.setValue(SETTS_CAM_NAME, QStringLiteral("Hall Cam"));
        // No fixed port is set, which is why root() asks the running server for the one it has.
        settings.setValue(SETTS_HTTP_PORT, 0);
    }
    // The controller goes before the objects it was handed, such as the settings, bus and view.
    ~Station() { controller.reset(); }

    // The three lists are parallel, one entry per device, so they must keep the same length.
    // Called before launch(), so the camera is already in the settings when the controller wakes.
    void useCamera(const DeviceMoniker& camera)
    {
        settings.setValue(Keys::SETTS_DEVICES, QStringList { QStringLiteral("Hall Cam") });
        settings.setValue(Keys::SETTS_DEVICE_STATES, QStringList { QStringLiteral("0") });
        settings.setValue(Keys::SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ camera }));
    }
    void launch()
    {
        Platform platform { settings, bus, scheduler, http, alerts, browser, config };
        // Set before the platform is handed on, so the service factory and the controller both get
        // this capture layer.
        platform.capture = &devices;
        services = std::make_unique<StationServiceFactory>(platform, &network);
        controller = std::make_unique<MainController>(
            MainController::Environment { platform, state, view, *services, portMapper });
        controller->awakeFromNib();
        // Every camera frame, as with the preview seen: frames paced in the
        // camera's real time would look stalled on this test's faster clock.
        if (view.previewSeen)
            view.previewSeen(true);
        bus.post(QString::fromLatin1(Keys::NOTIF_VERIFIED));
        bus.post(QString::fromLatin1(Keys::NOTIF_LAUNCHED));
    }
    bool holdsAFrame() { return controller->frameSource().currentFrame().take() != nullptr; }
    // Fetches "/" from the station's own server and cuts off the headers: if the blank line starts
    // at byte 120, the body starts at 124.
    QByteArray root()
    {
        RawHttpClient client(controller->directAccess().localServer().httpServer()->port());
        const QByteArray answer = client.get("/");
        return answer.mid(answer.indexOf("\r\n\r\n") + 4);
    }
};

// The size is checked first, so no pixel is read from a picture that failed to decode. Each
// channel may differ by up to 7: red 0x26 is 38, so 31 to 45 passes, while the fake camera's
// black, near 0, is far outside.
bool isPausedPicture(const QByteArray& jpeg)
{
    const QImage picture = TestFrames::decodeJpeg(jpeg);
    if (picture.size() != QSize(320, 240))
        return false;
    const QColor corner = picture.pixelColor(5, 5);
    return qAbs(corner.red() - pausedBackground.red()) < 8
        && qAbs(corner.green() - pausedBackground.green()) < 8
        && qAbs(corner.blue() - pausedBackground.blue()) < 8;
}
} // namespace

class TestPausedStation : public QObject {
    Q_OBJECT
private:
    StationServiceProcess service;
    QStringList account;

    // The counts below come from what the service received, not from what the station believes it
    // sent.
    QJsonObject stationState() const { return service.state().value("stations").toArray().at(0).toObject(); }
    int liveFrames() const { return stationState().value("live").toObject().value("frames").toInt(); }
    int archived() const { return stationState().value("archive").toObject().value("count").toInt(); }
    int heartbeats() const { return stationState().value("heartbeatCount").toInt(); }
    // True only if the service reports the command as sent; a reply that is not JSON parses to an
    // empty object and so gives false.
    bool startCommand() const
    {
        return QJsonDocument::fromJson(
            service
                .postForm(QStringLiteral("/api/command"),
                    "road=xmpp&command=startbroadcasting&cam=" + account.value(3).toUtf8())
                .body)
            .object()
            .value(QStringLiteral("sent"))
            .toBool();
    }
    QByteArray liveJpeg() const
    {
        return service.get(QStringLiteral("/api/live?cam=") + account.value(3)).body;
    }

private slots:
    void initTestCase()
    {
        FakeGstDeviceProvider::registerOnce();
        QVERIFY2(service.start(), qPrintable(service.error()));
        account = service.registerAndSignIn(QStringLiteral("pauser"), QStringLiteral("pw42"));
        QCOMPARE(account.size(), 4);
    }

    void noCameraFrameLeavesWhilePausedAndFramesFlowOnResume()
    {
        GstDevice* camera
            = FakeGstDeviceProvider::plug(QStringLiteral("Hall Cam"), QStringLiteral("SN-HALL"));
        Station station(service, account);
        DeviceMoniker listed;
        // The lambda runs again on every try while the event loop turns, until the fake camera is
        // listed. Matching the serial number keeps a real camera of the machine from being picked,
        // and the match is kept in listed for useCamera().
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const DeviceMoniker& moniker :
                    station.devices.inputDevices(QString::fromLatin1(CaptureDevices::videoKind)))
                    if (moniker.stableId == QLatin1String("SN-HALL"))
                        listed = moniker;
                return !listed.isNull();
            }(),
            waitMs);
        station.useCamera(listed);
        station.launch();
        QTRY_VERIFY_WITH_TIMEOUT(station.holdsAFrame(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(stationState().value("xmpp").toObject().value("online").toBool(), waitMs);
        // The first frame of the start goes up before any command: a camera frame.
        QTRY_VERIFY_WITH_TIMEOUT(liveFrames() >= 1, waitMs);
        QVERIFY(!isPausedPicture(liveJpeg()));
        // Shows that the counter does see an open camera, so the later fall to 0 has a meaning.
        QVERIFY(FakeGstDeviceProvider::elementsOpen(camera) > 0);

        station.bus.post(QString::fromLatin1(Keys::PAUSE_WAS_ASKED), true);
        // Checked without a wait: the pause has to take hold within the post call itself.
        QVERIFY(station.state.paused);
        // The camera is released: its light goes off.
        QTRY_COMPARE_WITH_TIMEOUT(FakeGstDeviceProvider::elementsOpen(camera), 0, waitMs);
        // Taken once the camera is closed. Comparing it again after the loop catches a camera that
        // was opened and closed in between, which the open count alone would miss.
        const int opened = FakeGstDeviceProvider::elementsMade(camera);
        // Gives frames already on their way 300 ms, or 6 s of station time, to arrive before the
        // counts are taken.
        QTest::qWait(300);
        const int framesBefore = liveFrames();
        const int archivedBefore = archived();
        const int heartbeatsBefore = heartbeats();

        // 150 s of start commands, one every 5 s (scaled), each answered with one paused picture.
        for (int command = 0; command < 30; ++command) {
            QVERIFY(startCommand());
            // The exact count matters: with 4 frames before, the third command (command is 2) must
            // bring the total to 7. A surplus frame would keep the values from matching.
            QTRY_COMPARE_WITH_TIMEOUT(liveFrames(), framesBefore + command + 1, waitMs);
            QVERIFY2(isPausedPicture(liveJpeg()), qPrintable(QString::number(command)));
            QTest::qWait(5000 / timeFactor);
        }
        // Another 10 s of station time in which a late or surplus frame would show up in the
        // totals below.
        QTest::qWait(500);
        QCOMPARE(liveFrames(), framesBefore + 30);
        QCOMPARE(archived(), archivedBefore);
        QVERIFY2(heartbeats() > heartbeatsBefore, qPrintable(QString::number(heartbeats())));
        // The local server is a second way out for pictures, separate from the uploads counted
        // above.
        QVERIFY(isPausedPicture(station.root()));
        QCOMPARE(FakeGstDeviceProvider::elementsMade(camera), opened);
        QCOMPARE(FakeGstDeviceProvider::elementsOpen(camera), 0);

        // Resumed: the camera opens again and camera frames go up while viewers watch.
        QVERIFY(startCommand());
        // This command was still sent during the pause and brings the 31st paused picture, so
        // viewers are already waiting when the resume comes.
        QTRY_COMPARE_WITH_TIMEOUT(liveFrames(), framesBefore + 31, waitMs);
        station.bus.post(QString::fromLatin1(Keys::PAUSE_WAS_ASKED), false);
        QVERIFY(!station.state.paused);
        QTRY_VERIFY_WITH_TIMEOUT(station.holdsAFrame(), waitMs);
        QVERIFY(FakeGstDeviceProvider::elementsOpen(camera) > 0);
        // Three more frames must follow without a further command, which one answer per command
        // could not produce.
        QTRY_VERIFY_WITH_TIMEOUT(liveFrames() >= framesBefore + 34, waitMs);
        QVERIFY(!isPausedPicture(liveJpeg()));
        QVERIFY(!isPausedPicture(station.root()));
        // The controller ends before its camera is unplugged; the reset in the destructor then
        // finds nothing left to do.
        station.controller.reset();
        FakeGstDeviceProvider::unplug(camera);
    }
};

QTEST_MAIN(TestPausedStation)
#include "tst_PausedStation.moc"
