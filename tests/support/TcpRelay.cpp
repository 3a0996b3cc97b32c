/*
 * Pairs each accepted client socket with a new connection to the target port and copies bytes both
 * ways through signal handlers. The cut flag of a pair silences its handlers, so the two ends stop
 * affecting each other.
 */
#include "TcpRelay.h"

#include <QHostAddress>

TcpRelay::TcpRelay(quint16 targetPort, QObject* parent)
    : QObject(parent)
    , target(targetPort)
{
    connect(&listener, &QTcpServer::newConnection, this, &TcpRelay::accept);
    listener.listen(QHostAddress::LocalHost, 0);
}

TcpRelay::~TcpRelay()
{
    // Destroying a connected socket can emit disconnected, whose handler would then reach into a
    // pair that is being torn down.
    for (const auto& pair : pairs) {
        pair->client->disconnect(this);
        pair->server->disconnect(this);
    }
}

void TcpRelay::accept()
{
    while (QTcpSocket* accepted = listener.nextPendingConnection()) {
        auto pair = std::make_unique<Pair>();
        // The listener is the parent of sockets it hands out; the pair has to be the sole owner.
        accepted->setParent(nullptr);
        pair->client.reset(accepted);
        pair->server = std::make_unique<QTcpSocket>();
        // Stays valid when the vector grows, because the pairs themselves live on the heap.
        Pair* raw = pair.get();
        connect(raw->client.get(), &QTcpSocket::readyRead, this, [raw] {
            if (!raw->cut)
                raw->server->write(raw->client->readAll());
        });
        connect(raw->server.get(), &QTcpSocket::readyRead, this, [raw] {
            const QByteArray bytes = raw->server->readAll();
            if (!raw->cut)
                raw->client->write(bytes);
        });
        connect(raw->client.get(), &QTcpSocket::disconnected, this, [raw] {
            if (!raw->cut)
                raw->server->disconnectFromHost();
        });
        connect(raw->server.get(), &QTcpSocket::disconnected, this, [raw] {
            if (!raw->cut)
                raw->client->disconnectFromHost();
        });
        // Bytes written before the server side is up wait in its buffer.
        raw->server->connectToHost(QHostAddress::LocalHost, target);
        pairs.push_back(std::move(pair));
    }
}

void TcpRelay::cutClients()
{
    for (const auto& pair : pairs) {
        if (pair->cut)
            continue;
        // Set before abort(), which emits disconnected at once; the handler would otherwise close
        // the server side too.
        pair->cut = true;
        pair->client->abort();
    }
}

int TcpRelay::openServerSides() const
{
    int open = 0;
    for (const auto& pair : pairs)
        open += pair->server->state() != QAbstractSocket::UnconnectedState ? 1 : 0;
    return open;
}
