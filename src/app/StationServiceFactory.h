// Makes the real service objects for MainController. Main thread; owned by Application.
#pragma once

#include "app/ServiceFactory.h"
#include "platform/Platform.h"

class StationServiceFactory : public ServiceFactory {
public:
    explicit StationServiceFactory(const Platform& platform);

    std::unique_ptr<GetServersApi> createGetServers() override;
    std::unique_ptr<HeartbeatApi> createHeartbeat() override;
    std::unique_ptr<LiveImageApi> createLiveImage() override;
    std::unique_ptr<ArchiveApi> createArchive() override;
    std::unique_ptr<RemoteCheckApi> createRemoteCheck() override;
    std::unique_ptr<JabberApi> createJabber() override;

private:
    Platform platform;
};
