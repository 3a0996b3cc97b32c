// The hub of the station: owns the camera list, the server details and the
// service objects, observes the bus and decides when the web services start.
// Main thread (the frame source's current frame and the time stamp text are
// also read on the streaming thread). One per run, owned by Application.
#pragma once

#include "app/CameraList.h"
#include "app/MainWindowView.h"
#include "app/StationStart.h"
#include "app/StationState.h"
#include "app/WebServices.h"
#include "capture/CameraData.h"
#include "capture/FrameSource.h"
#include "capture/TimestampText.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/SettingsFlag.h"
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
class PauseSwitch;
class PortMapper;
class ServiceFactory;
class WindowFactory;

// How another subsystem's operations plug in (capture selection, frame grab,
// camera list, commands, port mapping, window actions):
//  1. Put the logic in a class of your own folder (capture/, remote/, ...)
//     and give it the objects it works on (CameraList&, MainWindowView&,
//     WebServices& ...) or, below app/, a narrow interface or callbacks of its
//     own terms. A class in app/ or ui/ reads and sets the run-time flags in
//     StationState directly.
//  2. MainController owns your class as a std::unique_ptr made in awakeFromNib.
//  3. Your class subscribes to the bus itself: it observes the notifications
//     it handles from its constructor and removes itself in its destructor.
//     The controller observes only the names whose handling it decides itself
//     (sign-in, launch, discovery, settings changes).
class MainController : private MainWindowEvents {
public:
    struct Environment {
        Platform platform;
        // The run-time flags, shared with the windows and the collaborators.
        StationState& state;
        MainWindowView& view;
        ServiceFactory& services;
        // The shared port mapper; the sender its bus events are filtered on.
        PortMapper& portMapper;
        // The other windows; may be null (tests that do not need them).
        AppWindows* windows = nullptr;
        // Opens the first-run wizard; may be null.
        WindowFactory* windowFactory = nullptr;
        // The clock's time source; tests step it.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // The local time the pause schedule goes by; tests step it.
        std::function<QDateTime()> pauseClock = [] { return QDateTime::currentDateTime(); };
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
    void updateArchive();
    void updateHeartbeat();
    void fire();
    void clearTimer();
    void windowWillClose() override;

    const ServerDetails& serverDetails() const { return details; }
    // Where the start of the web services stands.
    StationStart::Stage startStage() const { return start.stage(); }
    // The camera list and the pop-up's names; made by awakeFromNib.
    CameraList& cameras() const { return *cameraList; }
    QString timestamp() const { return timestampText.get(); }
    // The current frame and the one way out for its pictures: the uploads,
    // the local server and the preview hold it directly.
    FrameSource& frameSource() { return *frames; }

    // The service objects; null until created.
    JabberApi* jabber() const { return webServices.jabber.get(); }
    HeartbeatApi* heartbeat() const { return webServices.heartbeat.get(); }
    LiveImageApi* reflector() const { return webServices.liveImage.get(); }
    ArchiveApi* archive() const { return webServices.archive.get(); }
    GetServersApi* getServers() const { return serverDiscovery.get(); }
    // The local server, its port mapping and the local address.
    DirectAccess& directAccess() { return *direct; }
    // Made by awakeFromNib.
    PauseSwitch& pauseSwitch() const { return *pause; }

private:
    Environment env;
    SettingsStore& settings;
    NotificationBus& bus;
    StationState& state;

    ServerDetails details;
    TimestampText timestampText;
    // The clock's text is worded only while frames are stamped with it.
    SettingsFlag stamping;
    std::unique_ptr<FrameSource> frames;
    StationStart start;
    CameraData cameraData;
    WebServices webServices;
    std::unique_ptr<GetServersApi> serverDiscovery;
    Timer tickTimer;
    // After the frame source, so the camera closes before the frame goes.
    std::unique_ptr<CaptureControl> capture;
    std::unique_ptr<CameraList> cameraList;
    // After the capture control and the frame source it pauses.
    std::unique_ptr<PauseSwitch> pause;
    std::unique_ptr<CommandHost> commandHost;
    std::unique_ptr<CommandProtocol> commands;
    // Last, so the local server goes before what it serves from.
    std::unique_ptr<DirectAccess> direct;

    void setUpCapture();
    void closeCamera();
    void registerObservers();
    void startDiscovery(const char* operation);
    void firstFullStart();
    void resumeServices();
    void cameraSelectionChanged(int index) override;
};
