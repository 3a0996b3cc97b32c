// The station's direct access: the local HTTP server and whether the service
// reaches it from outside, each step of the one told to the other. Main
// thread; owned by MainController.
#pragma once

#include "platform/Platform.h"
#include "platform/portmap/NetworkInterfaces.h"
#include "remote/LocalServer.h"
#include "remote/Reachability.h"

#include <functional>
#include <memory>
#include <vector>

class FrameSource;
class PortMapper;
class RemoteCheckApi;

class DirectAccess {
public:
    struct Environment {
        Platform platform;
        // Makes the client of each reachability check.
        std::function<std::unique_ptr<RemoteCheckApi>()> createRemoteCheck;
        PortMapper& portMapper;
        // chkDirectStatus on the main window: whether the latest check reached the station.
        std::function<void(bool on)> setDirectStatusLamp;
        // The heartbeat's settings-save; does nothing while there is no heartbeat yet.
        std::function<void()> saveSettingsHeartbeat;
        // What the local server's "/" serves.
        FrameSource& frames;
        // The interfaces with IPv4 addresses, in order; tests replace it.
        std::function<std::vector<InterfaceAddresses>()> interfaces = &NetworkInterfaces::ipv4Interfaces;
    };

    explicit DirectAccess(Environment environment);
    DirectAccess(const DirectAccess&) = delete;
    DirectAccess& operator=(const DirectAccess&) = delete;

    void startHTTPServer() { server.startHTTPServer(); }
    void heartbeatAnswered(int localPort) { reach.heartbeatAnswered(localPort); }

    LocalServer& localServer() { return server; }
    Reachability& reachability() { return reach; }

private:
    // Before the reachability part, which reads it to the end.
    LocalServer server;
    Reachability reach;
};
