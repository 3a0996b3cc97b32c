// One run of the station's checks for --diagnose: the web host and the server
// details, an XMPP sign-in, the saved camera's first frame, the local server,
// one port mapping and, when a port was mapped, the service's reachability
// verdict. Everything reports through the bus into the station's health; no
// heartbeat, no upload. Main thread; owned by the terminal command.
#pragma once

#include "capture/CameraStatus.h"
#include "capture/TimestampText.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "service/ServerDetails.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class CaptureDevice;
class CaptureSession;
class FrameSource;
class GetServers;
class Jabber;
class MyHTTPServer;
class PortMapper;
class PortMapping;
class RemoteCheck;
class StationHealth;

class Diagnose : public QObject {
    Q_OBJECT
public:
    // Every check ends on its own well before this (the XMPP login watchdog is 30 s).
    static constexpr std::chrono::milliseconds deadline { 40000 };

    // `mapper` posts its events on the platform's bus; null: no port mapping.
    Diagnose(const Platform& platform, StationHealth& health, PortMapper* mapper);
    ~Diagnose() override;

    // `finished` runs once, when every check has ended or at the deadline.
    void start(std::function<void()> finished);

private:
    Platform platform;
    StationHealth& health;
    PortMapper* mapper;
    std::function<void()> whenFinished;
    std::unique_ptr<GetServers> servers;
    std::unique_ptr<Jabber> jabber;
    std::unique_ptr<CaptureSession> session;
    std::unique_ptr<CaptureDevice> camera;
    // The local server is only bound: its "/" has no camera frame to serve.
    TimestampText noTimestamp;
    std::unique_ptr<FrameSource> noFrames;
    std::unique_ptr<MyHTTPServer> localServer;
    std::unique_ptr<RemoteCheck> remoteCheck;
    PortMapping* mapping = nullptr;
    Timer deadlineTimer;
    Timer firstFrameTimer;
    int pending = 0;

    void checkService();
    void checkXmpp(const ServerDetails& details);
    void checkCamera();
    void firstFrame();
    // Ends the camera check: the camera is let go, its state posted.
    void cameraChecked(CameraStatus::State state, const QString& reason);
    void checkLocalServerAndRouter();
    void mappingChanged(PortMapping* changed);
    void checkEnded();
    void finish();
};
