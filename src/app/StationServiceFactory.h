// Makes the real service objects for MainController. Main thread; owned by Application.
#pragma once

#include "app/ServiceFactory.h"
#include "platform/Platform.h"

class NetworkMonitor;

class StationServiceFactory : public ServiceFactory {
public:
    // `networkChanges` (may be null) hurries a discovery that found no network.
    explicit StationServiceFactory(const Platform& platform, NetworkMonitor* networkChanges = nullptr);

    std::unique_ptr<GetServersApi> createGetServers() override;
    std::unique_ptr<HeartbeatApi> createHeartbeat() override;
    std::unique_ptr<LiveImageApi> createLiveImage(FrameSource& frames) override;
    std::unique_ptr<ArchiveApi> createArchive(FrameSource& frames) override;
    std::unique_ptr<RemoteCheckApi> createRemoteCheck() override;
    std::unique_ptr<JabberApi> createJabber() override;

private:
    Platform platform;
    NetworkMonitor* networkChanges;
};
