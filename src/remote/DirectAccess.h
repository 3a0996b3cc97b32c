// The main controller's direct-access operations: starting and restarting the
// local HTTP server, the router mapping of its port, the local address and the
// reachability outcome. Main thread; owned by MainController.
#pragma once

#include "platform/Platform.h"
#include "platform/portmap/NetworkInterfaces.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DirectAccessHost;
class ImageDataSource;
class MyHTTPServer;
class PortMapper;
class PortMapping;
class RemoteCheckApi;

class DirectAccess {
public:
    struct Environment {
        Platform platform;
        // Makes the client of each reachability check.
        std::function<std::unique_ptr<RemoteCheckApi>()> createRemoteCheck;
        PortMapper& portMapper;
        DirectAccessHost& host;
        // The server's link back to the controller, for the current frame.
        ImageDataSource* frames = nullptr;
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

    // The server's single instance once startHTTPServer or changeServerPort used it.
    MyHTTPServer* httpServer() const { return server; }

private:
    Environment env;
    // Made here when this is the class's first use.
    std::unique_ptr<MyHTTPServer> ownedServer;
    MyHTTPServer* server = nullptr;
    int mappingCount = 0;
    PortMapping* mapping = nullptr;
    // The local port the service last heard of (the stored one at start),
    // and whether a reachability check waits until it hears of the bound one.
    int announcedPort = -1;
    bool checkWaits = false;

    MyHTTPServer& sharedServer();
    quint16 storedPort(const char* operation) const;
    void requestMapping(const char* operation);
    void startRemoteCheck();
};
