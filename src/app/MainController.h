// The hub of the station: owns the camera list, the server details and the
// service objects, observes the bus and decides when the web services start.
// Main thread (only currentFrame and timestampText are touched elsewhere). One per run, owned by Application.
#pragma once

#include "app/CameraList.h"
#include "app/CameraListHost.h"
#include "app/MainWindowView.h"
#include "app/StationState.h"
#include "capture/CaptureHost.h"
#include "capture/FrameSource.h"
#include "capture/TimestampText.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "service/ServerDetails.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>

class AppWindows;
class ArchiveApi;
class CommandHost;
class CommandProtocol;
class CaptureControl;
class DirectAccess;
class GetServersApi;
class HeartbeatApi;
class JabberApi;
class LiveImageApi;
class PortMapper;
class ServiceFactory;
class WindowFactory;

// How another subsystem's operations plug in (capture selection, frame grab,
// camera list, commands, port mapping, window actions):
//  1. Put the logic in a class of your own folder (capture/, remote/, ...) with
//     a narrow host interface beside it naming what it needs from the hub in
//     its own terms (view calls, "send a settings heartbeat" ...). A class in
//     app/ or ui/ reads and sets the run-time flags in StationState directly.
//  2. MainController implements that host (privately) and owns your class as
//     a std::unique_ptr made from Environment; add the seams you need there.
//  3. Your class subscribes to the bus itself: it observes the notifications
//     it handles from its constructor and removes itself in its destructor.
//     The controller observes only the names whose handling it decides itself
//     (sign-in, launch, discovery, settings changes).
// The public accessors of the same names also serve CameraListHost.
class MainController : private MainWindowEvents,
                       private CaptureHost,
                       private CameraListHost {
public:
    struct Environment {
        Platform platform;
        // The run-time flags, shared with the windows and the collaborators.
        StationState& state;
        MainWindowView& view;
        ServiceFactory& services;
        // The other windows; may be null (tests that do not need them).
        AppWindows* windows = nullptr;
        // Opens the first-run wizard; may be null.
        WindowFactory* windowFactory = nullptr;
        // The shared port mapper, the sender its bus events are filtered on.
        PortMapper* portMapper = nullptr;
        // The clock's time source; tests step it.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    explicit MainController(Environment environment);
    ~MainController() override;
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // Once the window exists and before launching finishes.
    void awakeFromNib();

    void appFinishedLoading();
    void broadcasterVerified();
    void broadcasterNotVerified();
    void receivedServers(const ServerDetails& details);
    void startWebcamServices();
    void updateArchive();
    void updateHeartbeat();
    void fire();
    void clearTimer();
    void windowWillClose() override;

    // Opens the camera selected in the pop-up; the index passed is not consulted.
    void setSelectedDevice(int index);

    const ServerDetails& serverDetails() const { return details; }
    // The camera list and the pop-up's names; made by awakeFromNib.
    CameraList& cameras() const { return *cameraList; }
    QString timestamp() const { return timestampText.get(); }
    TimestampText& timestampSource() { return timestampText; }
    // The current frame and the one way out for its pictures: the uploads,
    // the local server and the preview hold it directly.
    FrameSource& frameSource() { return *frames; }

    // The service objects; null until created.
    JabberApi* jabber() const { return jabberSession.get(); }
    HeartbeatApi* heartbeat() const { return heartbeatClient.get(); }
    LiveImageApi* reflector() const { return liveImage.get(); }
    ArchiveApi* archive() const { return archiver.get(); }
    GetServersApi* getServers() const { return serverDiscovery.get(); }
    // The local server, its port mapping and the local address.
    DirectAccess& directAccess() { return *direct; }

private:
    Environment env;
    SettingsStore& settings;
    NotificationBus& bus;
    StationState& state;

    ServerDetails details;
    TimestampText timestampText;
    std::unique_ptr<FrameSource> frames;
    std::unique_ptr<CameraList> cameraList;
    std::unique_ptr<ArchiveApi> archiver;
    std::unique_ptr<HeartbeatApi> heartbeatClient;
    std::unique_ptr<LiveImageApi> liveImage;
    std::unique_ptr<GetServersApi> serverDiscovery;
    std::unique_ptr<JabberApi> jabberSession;
    Timer tickTimer;
    std::unique_ptr<CommandHost> commandHost;
    std::unique_ptr<CommandProtocol> commands;
    // After the frame path, so the camera closes before the frame goes.
    std::unique_ptr<CaptureControl> capture;
    // Stands in when no port mapper is given (tests): one that knows no router.
    std::unique_ptr<PortMapper> ownPortMapper;
    // Last, so the local server goes before what it serves from.
    std::unique_ptr<DirectAccess> direct;

    void setUpCapture();
    void openSelectedCamera();
    void closeCamera();
    void registerObservers();
    void startDiscovery(const char* operation);
    void firstFullStart();
    void resumeServices();
    void cameraSelectionChanged(int index) override;
    int selectedCameraIndex() const override;
    // The capture host's view of the camera list.
    const QStringList& videoDevices() const override { return cameraList->videoDevices(); }
    void setVideoDevices(const QStringList& names) override { cameraList->setVideoDevices(names); }
    CameraData& cameraData() override { return cameraList->cameraData(); }
    QWidget* sheetWindow() const override;
    void showOffline() override;
};
