// The web service clients of a run, made at the services' first start and
// null until then. Main thread; owned by MainController, which hands it to
// the collaborators that suspend, resume or update the services.
#pragma once

#include "remote/JabberApi.h"
#include "service/WebServiceApis.h"

#include <memory>

struct WebServices {
    // In this order, so the XMPP session goes first and the archive last.
    std::unique_ptr<ArchiveApi> archive;
    std::unique_ptr<HeartbeatApi> heartbeat;
    std::unique_ptr<LiveImageApi> liveImage;
    std::unique_ptr<JabberApi> jabber;
};
