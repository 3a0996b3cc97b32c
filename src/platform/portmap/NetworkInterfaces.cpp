/*
 * Lists the computer's addresses as text from Qt's view of the network interfaces, read afresh on
 * each call. One function groups IPv4 addresses by active interface, the other returns a flat list
 * of both families.
 */
#include "platform/portmap/NetworkInterfaces.h"

#include <QNetworkInterface>

namespace NetworkInterfaces {

std::vector<InterfaceAddresses> ipv4Interfaces()
{
    std::vector<InterfaceAddresses> result;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        InterfaceAddresses entry { interface.name(), {} };
        for (const QNetworkAddressEntry& address : interface.addressEntries()) {
            if (address.ip().protocol() == QAbstractSocket::IPv4Protocol)
                entry.ipv4 << address.ip().toString();
        }
        // An interface with IPv6 addresses alone is left out.
        if (!entry.ipv4.isEmpty())
            result.push_back(entry);
    }
    return result;
}

QStringList allAddresses()
{
    QStringList result;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        result << address.toString();
    return result;
}

} // namespace NetworkInterfaces
