// The IPv4 default gateway and this computer's address towards it, read
// from the kernel without sending anything. Any thread.
#pragma once

#include <QString>

namespace DefaultRoute {
// Dotted text, or empty when there is no IPv4 default route.
QString gatewayAddress();
// The source address the kernel picks for traffic to `address`; empty when
// there is no route to it.
QString localAddressTowards(const QString& address);
// Changes whenever the gateway or the local address towards it changes.
QString networkSignature();
} // namespace DefaultRoute
