#include "app/StationServiceFactory.h"

#include "platform/QXmppClientStream.h"
#include "remote/Jabber.h"
#include "service/Archive.h"
#include "service/LiveImage.h"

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

class IdleRemoteCheck : public RemoteCheckApi {
public:
    void checkRemoteConn() override { }
};

} // namespace

StationServiceFactory::StationServiceFactory(const Platform& platform)
    : platform(platform)
{
}

std::unique_ptr<GetServersApi> StationServiceFactory::createGetServers() { return std::make_unique<IdleGetServers>(); }

std::unique_ptr<HeartbeatApi> StationServiceFactory::createHeartbeat() { return std::make_unique<IdleHeartbeat>(); }

std::unique_ptr<LiveImageApi> StationServiceFactory::createLiveImage() { return std::make_unique<LiveImage>(platform); }

std::unique_ptr<ArchiveApi> StationServiceFactory::createArchive() { return std::make_unique<Archive>(platform); }

std::unique_ptr<RemoteCheckApi> StationServiceFactory::createRemoteCheck()
{
    return std::make_unique<IdleRemoteCheck>();
}

std::unique_ptr<JabberApi> StationServiceFactory::createJabber()
{
    return std::make_unique<Jabber>(platform, std::make_unique<QXmppClientStream>(platform.config, platform.scheduler));
}
