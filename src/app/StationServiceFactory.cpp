/*
 * Makes the station's real service objects, a new one on each call, and hands their ownership to
 * the caller. They are built on the platform given to the constructor; the two that upload
 * pictures also take the caller's frame source.
 */
#include "app/StationServiceFactory.h"

#include "platform/xmpp/QXmppClientStream.h"
#include "remote/Jabber.h"
#include "service/Archive.h"
#include "service/DiscoveryRetry.h"
#include "service/Heartbeat.h"
#include "service/LiveImage.h"
#include "service/RemoteCheck.h"

StationServiceFactory::StationServiceFactory(const Platform& platform, NetworkMonitor* networkChanges)
    : platform(platform)
    , networkChanges(networkChanges)
{
}

std::unique_ptr<GetServersApi> StationServiceFactory::createGetServers()
{
    // Discovery is the one service given the network monitor, wrapped in a retry layer.
    return DiscoveryRetry::overGetServers(platform, networkChanges);
}

std::unique_ptr<HeartbeatApi> StationServiceFactory::createHeartbeat()
{
    return std::make_unique<Heartbeat>(platform);
}

std::unique_ptr<LiveImageApi> StationServiceFactory::createLiveImage(FrameSource& frames)
{
    return std::make_unique<LiveImage>(platform, frames);
}

std::unique_ptr<ArchiveApi> StationServiceFactory::createArchive(FrameSource& frames)
{
    return std::make_unique<Archive>(platform, frames);
}

std::unique_ptr<RemoteCheckApi> StationServiceFactory::createRemoteCheck()
{
    return std::make_unique<RemoteCheck>(platform);
}

std::unique_ptr<JabberApi> StationServiceFactory::createJabber()
{
    // The stream is made for this one Jabber object, which takes ownership of it.
    return std::make_unique<Jabber>(
        platform, std::make_unique<QXmppClientStream>(platform.config, platform.scheduler));
}
