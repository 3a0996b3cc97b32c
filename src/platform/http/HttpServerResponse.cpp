/*
 * Builds answers as plain values and turns them into HTTP/1.1 bytes. The static makers fill in
 * status, headers and body; serialize() and streamHead() both start from the same status line and
 * headers and differ in how the client learns where the body ends, by a length or by the
 * connection closing. The bytes are made anew on each call, so they reflect the fields as they
 * stand then.
 */
#include "platform/http/HttpServerResponse.h"

HttpServerResponse HttpServerResponse::data(const QByteArray& body)
{
    HttpServerResponse response;
    // This 404 has no body at all, unlike error(404), which carries its reason as text.
    if (body.isEmpty()) {
        response.status = 404;
        return response;
    }
    response.body = body;
    return response;
}

HttpServerResponse HttpServerResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpServerResponse response;
    response.status = status;
    response.body = body;
    if (!contentType.isEmpty())
        response.headers.emplace_back(QByteArrayLiteral("Content-Type"), contentType);
    return response;
}

HttpServerResponse HttpServerResponse::error(int status)
{
    // error(404) has the body "Not Found\n", so its Content-Length is 10.
    return text(status, reasonPhrase(status) + '\n');
}

QByteArray HttpServerResponse::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return QByteArrayLiteral("Continue");
    case 200:
        return QByteArrayLiteral("OK");
    case 204:
        return QByteArrayLiteral("No Content");
    case 302:
        return QByteArrayLiteral("Found");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 401:
        return QByteArrayLiteral("Unauthorized");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 408:
        return QByteArrayLiteral("Request Timeout");
    case 413:
        return QByteArrayLiteral("Payload Too Large");
    case 415:
        return QByteArrayLiteral("Unsupported Media Type");
    case 429:
        return QByteArrayLiteral("Too Many Requests");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    case 502:
        return QByteArrayLiteral("Bad Gateway");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    default:
        // A status not listed still gets a phrase: 206 reads "OK", 418 reads "Error".
        return status < 400 ? QByteArrayLiteral("OK") : QByteArrayLiteral("Error");
    }
}

QByteArray HttpServerResponse::serialize(bool keepAlive, bool headRequest, bool announceKeepAlive) const
{
    QByteArray out = head(keepAlive, announceKeepAlive);
    // The head counts the body even when it is left out here, so a HEAD answer announces the
    // length a GET would bring.
    if (!headRequest)
        out += body;
    return out;
}

QByteArray HttpServerResponse::streamHead() const
{
    QByteArray out = statusAndHeaders();
    out += "Connection: close\r\n\r\n";
    return out;
}

// Ends without the blank line, so that the caller can still add the framing headers; head() and
// streamHead() each close the block themselves.
QByteArray HttpServerResponse::statusAndHeaders() const
{
    QByteArray out;
    out.reserve(128);
    out += "HTTP/1.1 ";
    out += QByteArray::number(status);
    out += ' ';
    out += reasonPhrase(status);
    out += "\r\n";
    for (const auto& header : headers) {
        out += header.first;
        out += ": ";
        out += header.second;
        out += "\r\n";
    }
    return out;
}

QByteArray HttpServerResponse::head(bool keepAlive, bool announceKeepAlive) const
{
    QByteArray out = statusAndHeaders();
    out += "Content-Length: ";
    out += QByteArray::number(body.size());
    out += "\r\n";
    // Persistence is the default in HTTP/1.1, so a kept connection is mentioned only when asked
    // for.
    if (!keepAlive)
        out += "Connection: close\r\n";
    else if (announceKeepAlive)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    return out;
}
