#include "platform/http/HttpServer.h"

#include "platform/http/HttpConnection.h"
#include "platform/http/HttpListener.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace {
// Qt listens with a backlog of 50; a burst beyond that would wait for the
// kernel's retransmissions (seconds) before the server could even refuse it.
constexpr int listenBacklog = 512;
} // namespace

HttpServer::HttpServer(Handler requestHandler, QObject* parent)
    : QObject(parent)
    , handler(std::move(requestHandler))
{
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::setLimits(const Limits& limits)
{
    currentLimits = limits;
}

bool HttpServer::start(quint16 port, QString* error, const QHostAddress& address)
{
    stop();
    auto server = std::make_unique<HttpListener>(tls);
    if (!server->listen(address, port)) {
        if (error)
            *error = server->errorString();
        return false;
    }
    ::listen(static_cast<int>(server->socketDescriptor()), listenBacklog);
    connect(server.get(), &QTcpServer::newConnection, this, &HttpServer::acceptPending);
    listener = std::move(server);
    return true;
}

void HttpServer::stop()
{
    if (listener) {
        listener->close();
        listener.reset();
    }
    const auto open = connections;
    connections.clear();
    for (HttpConnection* connection : open) {
        connection->disconnect(this);
        connection->abort();
        connection->deleteLater();
    }
}

bool HttpServer::isListening() const
{
    return listener && listener->isListening();
}

quint16 HttpServer::port() const
{
    return isListening() ? listener->serverPort() : 0;
}

void HttpServer::acceptPending()
{
    while (listener && listener->hasPendingConnections()) {
        QTcpSocket* socket = listener->nextPendingConnection();
        if (!socket)
            return;
        if (connectionCount() >= currentLimits.maxConnections) {
            refuse(socket);
            continue;
        }
        const HttpRequestParser::Limits parserLimits { currentLimits.maxHeadBytes,
            currentLimits.maxBodyBytes };
        auto* connection = new HttpConnection(
            socket, parserLimits, currentLimits.idleTimeout,
            [this](const HttpServerRequest& request, const HttpResponder& responder) {
                if (handler)
                    handler(request, responder);
                else
                    responder.send(HttpServerResponse::error(404));
            },
            this);
        connections.insert(connection);
        const QHostAddress peer = socket->peerAddress();
        connect(
            connection, &HttpConnection::refused, this, [this, peer](int status, const QByteArray& reason) {
                emit requestRefused(status, QString::fromUtf8(reason), peer);
            });
        connect(connection, &HttpConnection::closed, this, [this, connection] { forget(connection); });
        connection->begin();
    }
}

void HttpServer::refuse(QTcpSocket* socket)
{
    // The listener parents its pending sockets; the refused one goes on its own.
    socket->setParent(nullptr);
    emit requestRefused(503, QStringLiteral("too many connections"), socket->peerAddress());
    socket->write(HttpServerResponse::error(503).serialize(false, false));
    socket->flush();
    socket->abort();
    socket->deleteLater();
}

void HttpServer::forget(HttpConnection* connection)
{
    if (connections.erase(connection) > 0)
        connection->deleteLater();
}
