/*
 * Asks the kernel's routing for the default gateway and for the local address used towards a
 * destination. networkSignature() joins both into one text, which can be compared to notice a
 * change of network.
 */
#include "platform/portmap/DefaultRoute.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Exported by libnatpmp but missing from its header.
extern "C" int getdefaultgateway(in_addr_t* addr);

namespace DefaultRoute {

QString gatewayAddress()
{
    in_addr_t gateway = 0;
    if (getdefaultgateway(&gateway) != 0 || gateway == 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    in_addr address {};
    // Both sides hold the address in network byte order, so no conversion is needed.
    address.s_addr = gateway;
    inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

QString localAddressTowards(const QString& address)
{
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(9);
    // Takes dotted IPv4 text and nothing else; a host name or an IPv6 address gives an empty
    // result.
    if (inet_pton(AF_INET, address.toLatin1().constData(), &remote.sin_addr) != 1)
        return {};
    const int socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return {};
    QString result;
    // Connecting a datagram socket only picks the route; nothing is sent.
    if (::connect(socketFd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        sockaddr_in local {};
        socklen_t length = sizeof local;
        // After the connect, the socket's own name holds the source address the kernel chose. The
        // wildcard address means that none was chosen.
        if (::getsockname(socketFd, reinterpret_cast<sockaddr*>(&local), &length) == 0
            && local.sin_addr.s_addr != htonl(INADDR_ANY)) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
            result = QString::fromLatin1(text);
        }
    }
    ::close(socketFd);
    return result;
}

QString networkSignature()
{
    const QString gateway = gatewayAddress();
    if (gateway.isEmpty())
        return {};
    // If the local address can't be found, the text ends with the slash.
    return gateway + QLatin1Char('/') + localAddressTowards(gateway);
}

} // namespace DefaultRoute
