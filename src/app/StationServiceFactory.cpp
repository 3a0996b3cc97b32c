#include "app/StationServiceFactory.h"

namespace {
// Stand-ins until each client lands; they keep the start sequence running.
class IdleGetServers : public GetServersApi {
public:
    void getServers() override { }
};

class IdleHeartbeat : public HeartbeatApi {
public:
    void setServerDetails(const ServerDetails&) override { }
    void setCameraData(const CameraData*) override { }
    void sendHeartbeat() override { }
    void setStopHB(bool value) override { stop = value; }
    bool stopHB() const override { return stop; }
    bool chainPending() const override { return false; }
    void saveSettingsHeartbeat() override { }

private:
    bool stop = false;
};

class IdleLiveImage : public LiveImageApi {
public:
    void setServerDetails(const ServerDetails&) override { }
    void startReflector() override { }
    void setStatus(bool value) override { status = value; }
    bool broadcasting() const override { return status; }
    void sendImage(const QByteArray&) override { }

private:
    bool status = false;
};

class IdleArchive : public ArchiveApi {
public:
    void setServerDetails(const ServerDetails&) override { }
    void initArchive() override { }
    void startArchive() override { running = true; }
    void stopArchive() override { running = false; }
    bool broadcasting() const override { return running; }
    void sendImage(const QByteArray&) override { }

private:
    bool running = false;
};

class IdleRemoteCheck : public RemoteCheckApi {
public:
    void checkRemoteConn() override { }
};

class IdleJabber : public JabberApi {
public:
    void setServerDetails(const ServerDetails&) override { }
    void startJabber() override { }
    void goOnline() override { }
    void goOffline() override { }
};
} // namespace

StationServiceFactory::StationServiceFactory(const Platform& platform)
    : platform(platform)
{
}

std::unique_ptr<GetServersApi> StationServiceFactory::createGetServers() { return std::make_unique<IdleGetServers>(); }

std::unique_ptr<HeartbeatApi> StationServiceFactory::createHeartbeat() { return std::make_unique<IdleHeartbeat>(); }

std::unique_ptr<LiveImageApi> StationServiceFactory::createLiveImage() { return std::make_unique<IdleLiveImage>(); }

std::unique_ptr<ArchiveApi> StationServiceFactory::createArchive() { return std::make_unique<IdleArchive>(); }

std::unique_ptr<RemoteCheckApi> StationServiceFactory::createRemoteCheck()
{
    return std::make_unique<IdleRemoteCheck>();
}

std::unique_ptr<JabberApi> StationServiceFactory::createJabber() { return std::make_unique<IdleJabber>(); }
