// Whether a text the service handed out can stand as a server's host or port
// in an address. Pure functions; any thread.
#pragma once

#include <QString>

namespace ServerAddress {
// A host name (letters, digits and hyphens in dot-separated labels), an IPv4
// address, or an IPv6 address in brackets as it stands in a URL.
bool isHost(const QString& text);
// A decimal port number from 1 to 65535.
bool isPort(const QString& text);
} // namespace ServerAddress
