// UPnP Internet Gateway Device over miniupnpc: discovery, the external
// address and TCP forwards. Worker thread only; owned by the port mapper's engine.
#pragma once

#include "platform/portmap/RouterProtocol.h"

#include <miniupnpc/miniupnpc.h>

#include <chrono>

class UpnpIgdClient : public RouterProtocol {
public:
    // `discoveryWait` is how long discovery waits for the devices' answers.
    explicit UpnpIgdClient(std::chrono::milliseconds discoveryWait = std::chrono::milliseconds(2000));
    ~UpnpIgdClient() override;
    UpnpIgdClient(const UpnpIgdClient&) = delete;
    UpnpIgdClient& operator=(const UpnpIgdClient&) = delete;

    QString name() const override { return QStringLiteral("UPnP"); }
    bool discover() override;
    QString externalAddress() const override { return external; }
    QString localAddress() const override { return local; }
    std::optional<Lease> addTcpMapping(
        int localPort, int externalPort, std::chrono::seconds lifetime) override;
    bool removeTcpMapping(int localPort, int externalPort) override;

private:
    std::chrono::milliseconds discoveryWait;
    UPNPUrls urls {};
    IGDdatas data {};
    bool haveDevice = false;
    QString external;
    QString local;

    void forget();
    int add(int localPort, int externalPort, std::chrono::seconds lifetime);
};
