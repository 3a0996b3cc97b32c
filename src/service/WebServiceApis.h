// The operations MainController calls on the web service clients. The real
// clients implement them; the controller's tests use fakes. Main thread.
#pragma once

#include "service/ServerDetails.h"

#include <functional>

class CameraData;

class GetServersApi {
public:
    virtual ~GetServersApi() = default;
    // Posts NOTIF_GOT_SERVERS with a ServerDetails when the answer is usable.
    virtual void getServers() = 0;
};

class HeartbeatApi {
public:
    virtual ~HeartbeatApi() = default;
    virtual void setServerDetails(const ServerDetails& details) = 0;
    // Not owned; the camera list outlives the client.
    virtual void setCameraData(const CameraData* cameraData) = 0;
    virtual void sendHeartbeat() = 0;
    virtual void setStopHB(bool stop) = 0;
    virtual bool stopHB() const = 0;
    // Whether a chain request or its timer is still pending.
    virtual bool chainPending() const = 0;
    virtual void saveSettingsHeartbeat() = 0;
    // Told the local port a heartbeat carried once the service has answered it.
    virtual void setAnsweredHandler(std::function<void(int localPort)> handler) { (void)handler; }
};

class LiveImageApi {
public:
    virtual ~LiveImageApi() = default;
    virtual void setServerDetails(const ServerDetails& details) = 0;
    virtual void startReflector() = 0;
    virtual void setStatus(bool broadcasting) = 0;
    virtual bool broadcasting() const = 0;
    // Told true once frames go up in a broadcast, false when they stop.
    virtual void setLiveHandler(std::function<void(bool live)> handler) { (void)handler; }
};

class ArchiveApi {
public:
    virtual ~ArchiveApi() = default;
    virtual void setServerDetails(const ServerDetails& details) = 0;
    virtual void initArchive() = 0;
    virtual void startArchive() = 0;
    virtual void stopArchive() = 0;
    virtual bool broadcasting() const = 0;
};

class RemoteCheckApi {
public:
    virtual ~RemoteCheckApi() = default;
    virtual void checkRemoteConn() = 0;
};
