// One HTTP request as the embedded server received it. A plain value; the
// server hands it to its handler on the main thread.
#pragma once

#include "platform/http/BasicAuth.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct HttpServerRequest {
    QByteArray method;
    // The path and query exactly as they stood in the request line.
    QByteArray target;
    // In arrival order, names as sent.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool keepAlive = true;
    // An HTTP/1.0 request line: such a client keeps the connection only when told.
    bool http10 = false;
    QHostAddress peerAddress;
    quint16 peerPort = 0;

    // The first header of that name (case-insensitive), or nothing.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // The target before its first "?".
    QByteArray path() const;
    // The target after its first "?" (empty when there is none).
    QByteArray query() const;
    // The credentials of a well-formed basic Authorization header.
    std::optional<BasicCredentials> basicCredentials() const;
};
