// An answer of the embedded HTTP server: status, headers and body. A plain value.
#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

struct HttpServerResponse {
    int status = 200;
    // Content-Length and Connection are added by the server.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // 200 with the bytes and no content type; empty bytes are "not found" (404).
    static HttpServerResponse data(const QByteArray& body);
    static HttpServerResponse text(int status, const QByteArray& body,
        const QByteArray& contentType = QByteArrayLiteral("text/plain; charset=utf-8"));
    // A short plain-text answer for an error status.
    static HttpServerResponse error(int status);

    static QByteArray reasonPhrase(int status);
    // The bytes on the wire; HEAD answers carry the length but no body. An
    // HTTP/1.0 client keeps its connection only when the answer says so.
    QByteArray serialize(bool keepAlive, bool headRequest, bool announceKeepAlive = false) const;
    // The status line and headers of serialize(), up to the blank line; the
    // body goes out from its own buffer.
    QByteArray head(bool keepAlive, bool announceKeepAlive = false) const;
    // The head of an answer whose body runs until the connection closes: no
    // length, and the connection is said to close.
    QByteArray streamHead() const;

private:
    QByteArray statusAndHeaders() const;
};
