// One way of asking the router for TCP port forwards (NAT-PMP or UPnP IGD).
// Blocking calls, each bounded in time; used only on the port mapper's worker
// thread. Owned by the port mapper's engine.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

class RouterProtocol {
public:
    struct Lease {
        int externalPort = 0;
        // Zero means the router keeps the forward until it is withdrawn.
        std::chrono::seconds lifetime { 0 };
    };
    virtual ~RouterProtocol() = default;

    virtual QString name() const = 0;
    // Looks for the router afresh; true when it answers and knows its
    // external address, which then reads through the accessors below.
    virtual bool discover() = 0;
    virtual QString externalAddress() const = 0;
    // This computer's address on the router's network.
    virtual QString localAddress() const = 0;
    virtual std::optional<Lease> addTcpMapping(int localPort, int externalPort, std::chrono::seconds lifetime)
        = 0;
    virtual bool removeTcpMapping(int localPort, int externalPort) = 0;
};
