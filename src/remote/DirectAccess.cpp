/*
 * Wires the local server and the reachability part to each other through callbacks and a shared
 * reference.
 */
#include "remote/DirectAccess.h"

// The server is built before reach, so these callbacks must not run while it is being constructed.
DirectAccess::DirectAccess(Environment environment)
    : server(LocalServer::Environment { environment.platform, environment.frames,
        [this] { return reach.getLocalhost(); }, [this] { reach.serverWillStart(); },
        [this] { reach.serverWillChangePort(); },
        [this](const char* operation) { reach.serverStarted(operation); } })
    , reach(Reachability::Environment { environment.platform, std::move(environment.createRemoteCheck),
          environment.portMapper, server, std::move(environment.setDirectStatusLamp),
          std::move(environment.saveSettingsHeartbeat), std::move(environment.interfaces) })
{
}
