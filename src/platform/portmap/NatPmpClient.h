// NAT-PMP over libnatpmp: the gateway's external address and TCP forwards.
// Worker thread only; owned by the port mapper's engine.
#pragma once

#include "platform/portmap/RouterProtocol.h"

#include <natpmp.h>

#include <chrono>

class NatPmpClient : public RouterProtocol {
public:
    // `replyTimeout` bounds each exchange, retransmissions included.
    explicit NatPmpClient(std::chrono::milliseconds replyTimeout = std::chrono::milliseconds(1800));
    ~NatPmpClient() override;
    NatPmpClient(const NatPmpClient&) = delete;
    NatPmpClient& operator=(const NatPmpClient&) = delete;

    QString name() const override { return QStringLiteral("NAT-PMP"); }
    bool discover() override;
    QString externalAddress() const override { return external; }
    QString localAddress() const override { return local; }
    std::optional<Lease> addTcpMapping(
        int localPort, int externalPort, std::chrono::seconds lifetime) override;
    bool removeTcpMapping(int localPort, int externalPort) override;

private:
    natpmp_t handle {};
    bool open = false;
    std::chrono::milliseconds replyTimeout;
    QString external;
    QString local;

    void close();
    // Waits for the reply of the given type; false on error or time-out.
    bool awaitReply(uint16_t type, natpmpresp_t& reply);
    void dropLateReplies();
    std::optional<Lease> requestMapping(int localPort, int externalPort, std::chrono::seconds lifetime);
};
