// Whether the service reaches the local server from outside: the router's
// forward of its port, the station's local address, and the reachability
// checks with their outcome. Observes the port mapper's events (those of the
// mapper it is given) and NOTIF_REMOTE_CHECK. Main thread; owned by DirectAccess.
#pragma once

#include "platform/Platform.h"
#include "platform/portmap/NetworkInterfaces.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LocalServer;
class PortMapper;
class PortMapping;
class RemoteCheckApi;

class Reachability {
public:
    struct Environment {
        Platform platform;
        // Makes the client of each reachability check.
        std::function<std::unique_ptr<RemoteCheckApi>()> createRemoteCheck;
        PortMapper& portMapper;
        // The server whose port is forwarded and checked.
        const LocalServer& server;
        // chkDirectStatus on the main window: whether the latest check reached the station.
        std::function<void(bool on)> setDirectStatusLamp;
        // The heartbeat's settings-save; does nothing while there is no heartbeat yet.
        std::function<void()> saveSettingsHeartbeat;
        // The interfaces with IPv4 addresses, in order; tests replace it.
        std::function<std::vector<InterfaceAddresses>()> interfaces = &NetworkInterfaces::ipv4Interfaces;
    };

    explicit Reachability(Environment environment);
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // The local server's steps, as they happen.
    void serverWillStart();
    void serverWillChangePort();
    void serverStarted(const char* operation);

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
    // After the machine slept: the check goes at once, and the router's
    // forward (which may have lapsed meanwhile) is made again.
    void machineWoke();
    // The latest reachability check; null before the first.
    RemoteCheckApi* remoteCheck() const { return latestCheck.get(); }

private:
    Environment env;
    int mappingCount = 0;
    PortMapping* mapping = nullptr;
    // The local port the service last heard of (the stored one at start),
    // and whether a reachability check waits until it hears of the bound one.
    int announcedPort = -1;
    bool checkWaits = false;
    // Between the mapper's start and finish of a work cycle.
    bool mapperWorking = false;
    // Replaced by each new check.
    std::unique_ptr<RemoteCheckApi> latestCheck;

    void startRemoteCheck();
    void followLocalAddress();
};
