// Creates the service objects MainController owns, so tests can hand it fakes.
// The frame uploads are given the controller's frame source, which outlives them.
#pragma once

#include "remote/JabberApi.h"
#include "service/WebServiceApis.h"

#include <memory>

class FrameSource;

class ServiceFactory {
public:
    virtual ~ServiceFactory() = default;
    virtual std::unique_ptr<GetServersApi> createGetServers() = 0;
    virtual std::unique_ptr<HeartbeatApi> createHeartbeat() = 0;
    virtual std::unique_ptr<LiveImageApi> createLiveImage(FrameSource& frames) = 0;
    virtual std::unique_ptr<ArchiveApi> createArchive(FrameSource& frames) = 0;
    virtual std::unique_ptr<RemoteCheckApi> createRemoteCheck() = 0;
    virtual std::unique_ptr<JabberApi> createJabber() = 0;
};
