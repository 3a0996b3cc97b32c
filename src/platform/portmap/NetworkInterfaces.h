// The IPv4 addresses of this computer's network interfaces, in interface
// order. Main thread.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct InterfaceAddresses {
    QString name;
    // Dotted texts, in the order the system lists them.
    QStringList ipv4;
};

namespace NetworkInterfaces {
// Every interface that is up and has an IPv4 address.
std::vector<InterfaceAddresses> ipv4Interfaces();
// Every address of the computer, IPv4 and IPv6.
QStringList allAddresses();
} // namespace NetworkInterfaces
