// The main controller's direct-access operations: starting and restarting the
// local HTTP server, the router mapping of its port, the local address and the
// reachability checks and their outcome. From its construction to its
// destruction it observes the port mapper's events (those of the mapper it is
// given), NOTIF_REMOTE_CHECK and NOTIF_CHANGE_SERVER_PORT on the bus.
// Main thread; owned by MainController.
#pragma once

#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/portmap/NetworkInterfaces.h"

#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FrameSource;
class MyHTTPServer;
class PortMapper;
class PortMapping;
class RemoteCheckApi;

class DirectAccess {
public:
    // How often a server whose port was taken at start tries that port again.
    static constexpr std::chrono::milliseconds portRetryInterval { 30000 };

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
    ~DirectAccess();
    DirectAccess(const DirectAccess&) = delete;
    DirectAccess& operator=(const DirectAccess&) = delete;

    void startHTTPServer();
    void changeServerPort();
    // True when the mapping already existed.
    bool addServerPortMapping();
    void removeServerPortMapping();
    PortMapping* serverPortMapping() const { return mapping; }
    int serverPortMappingCount() const { return mappingCount; }
    void portMappingDidStartWork();
    void portMappingDidChange();
    void portMappingDidFinish();
    std::optional<QString> getLocalhost();
    void receivedStatus(const QVariant& payload);
    // A heartbeat announcing `localPort` was answered: a check waiting for
    // the service to know the bound port goes now.
    void heartbeatAnswered(int localPort);
    // The latest reachability check; null before the first.
    RemoteCheckApi* remoteCheck() const { return latestCheck.get(); }

    // The local server once startHTTPServer or changeServerPort made it.
    MyHTTPServer* httpServer() const { return server.get(); }
    // Whether the local server listens. The outcome of the start, and each
    // change after it, is posted as LOCAL_SERVER_DID_CHANGE_STATE.
    bool serverListening() const;
    // Whether a port that was taken at start is being tried again.
    bool portRetryPending() const { return portRetry != nullptr; }

private:
    Environment env;
    // Made by the first start, so it reads the port stored by then.
    std::unique_ptr<MyHTTPServer> server;
    int mappingCount = 0;
    PortMapping* mapping = nullptr;
    std::optional<bool> reportedListening;
    Timer portRetry;
    // The local port the service last heard of (the stored one at start),
    // and whether a reachability check waits until it hears of the bound one.
    int announcedPort = -1;
    bool checkWaits = false;
    // Replaced by each new check.
    std::unique_ptr<RemoteCheckApi> latestCheck;

    void observeBus();
    MyHTTPServer& localServer();
    quint16 storedPort(const char* operation) const;
    void requestMapping(const char* operation);
    void startRemoteCheck();
    void serverStarted(MyHTTPServer& http);
    void retryTakenPort();
    void storeAddress();
    void followLocalAddress();
    void reportListening();
};
