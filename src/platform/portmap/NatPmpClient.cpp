#include "platform/portmap/NatPmpClient.h"

#include "platform/portmap/DefaultRoute.h"

#include <arpa/inet.h>
#include <sys/select.h>
#include <sys/socket.h>

namespace {
using Clock = std::chrono::steady_clock;

// Splits microseconds into seconds and remainder: 1800000 becomes 1 s and 800000 us. A negative
// duration, from a retry already overdue, becomes zero because select() rejects negative times.
timeval toTimeval(std::chrono::microseconds duration)
{
    if (duration.count() < 0)
        duration = std::chrono::microseconds(0);
    timeval result {};
    result.tv_sec = static_cast<time_t>(duration.count() / 1000000);
    result.tv_usec = static_cast<suseconds_t>(duration.count() % 1000000);
    return result;
}
} // namespace

NatPmpClient::NatPmpClient(std::chrono::milliseconds replyTimeout)
    : replyTimeout(replyTimeout)
{
}

NatPmpClient::~NatPmpClient()
{
    close();
}

void NatPmpClient::close()
{
    if (open)
        closenatpmp(&handle);
    open = false;
}

bool NatPmpClient::discover()
{
    // Starting over releases the previous handle and forgets the old addresses, so a failed
    // discovery leaves both texts empty.
    close();
    external.clear();
    local.clear();
    if (initnatpmp(&handle, 0, 0) < 0)
        return false;
    open = true;
    in_addr gateway {};
    gateway.s_addr = handle.gateway;
    char gatewayText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &gateway, gatewayText, sizeof gatewayText);
    natpmpresp_t reply {};
    dropLateReplies();
    if (sendpublicaddressrequest(&handle) < 0 || !awaitReply(NATPMP_RESPTYPE_PUBLICADDRESS, reply))
        return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reply.pnu.publicaddress.addr, text, sizeof text);
    // A gateway that answers with a zero address has no external address to offer and counts as
    // not found.
    if (reply.pnu.publicaddress.addr.s_addr == 0)
        return false;
    external = QString::fromLatin1(text);
    local = DefaultRoute::localAddressTowards(QString::fromLatin1(gatewayText));
    return true;
}

bool NatPmpClient::awaitReply(uint16_t type, natpmpresp_t& reply)
{
    // One deadline covers the whole exchange, so retransmissions don't extend it.
    const auto deadline = Clock::now() + replyTimeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        timeval retry {};
        getnatpmprequesttimeout(&handle, &retry);
        const auto retryIn = std::chrono::seconds(retry.tv_sec) + std::chrono::microseconds(retry.tv_usec);
        // Sleeps until the next retransmission or the deadline, whichever is nearer: with a retry
        // in 250 ms and 1800 ms left, it waits 250 ms.
        timeval wait = toTimeval(std::min<std::chrono::microseconds>(retryIn, left));
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(handle.s, &readable);
        select(handle.s + 1, &readable, nullptr, nullptr, &wait);
        // Called after a time-out of select() too, because this call also resends the request when
        // its retry is due.
        const int result = readnatpmpresponseorretry(&handle, &reply);
        if (result == NATPMP_TRYAGAIN)
            continue;
        // A reply of another type ends the wait with false, which is why callers drop late replies
        // before they send.
        return result == 0 && reply.type == type;
    }
}

void NatPmpClient::dropLateReplies()
{
    // The socket is non-blocking: read until nothing is left, so a late
    // answer to an earlier request is not taken for the next one.
    char buffer[64];
    while (::recv(handle.s, buffer, sizeof buffer, 0) > 0) { }
}

std::optional<RouterProtocol::Lease> NatPmpClient::requestMapping(
    int localPort, int externalPort, std::chrono::seconds lifetime)
{
    if (!open)
        return std::nullopt;
    dropLateReplies();
    if (sendnewportmappingrequest(&handle, NATPMP_PROTOCOL_TCP, static_cast<uint16_t>(localPort),
            static_cast<uint16_t>(externalPort), static_cast<uint32_t>(lifetime.count()))
        < 0)
        return std::nullopt;
    natpmpresp_t reply {};
    if (!awaitReply(NATPMP_RESPTYPE_TCPPORTMAPPING, reply)
        || reply.pnu.newportmapping.privateport != localPort)
        return std::nullopt;
    return Lease { reply.pnu.newportmapping.mappedpublicport,
        std::chrono::seconds(reply.pnu.newportmapping.lifetime) };
}

std::optional<RouterProtocol::Lease> NatPmpClient::addTcpMapping(
    int localPort, int externalPort, std::chrono::seconds lifetime)
{
    // NAT-PMP has no permanent forwards; a lifetime of zero would delete.
    if (lifetime.count() <= 0)
        lifetime = std::chrono::hours(1);
    auto lease = requestMapping(localPort, externalPort, lifetime);
    if (lease && (lease->externalPort == 0 || lease->lifetime.count() == 0))
        return std::nullopt;
    return lease;
}

// The external port is ignored, since NAT-PMP identifies a forward by protocol and local port.
// This goes past addTcpMapping(), which would turn the zero lifetime into an hour.
bool NatPmpClient::removeTcpMapping(int localPort, int)
{
    // A request with lifetime 0 and external port 0 deletes the forward.
    return requestMapping(localPort, 0, std::chrono::seconds(0)).has_value();
}
