#include "platform/http/HttpListener.h"

#include <QSslSocket>

HttpListener::HttpListener(std::optional<QSslConfiguration> tlsConfiguration, QObject* parent)
    : QTcpServer(parent)
    , tls(std::move(tlsConfiguration))
{
}

void HttpListener::incomingConnection(qintptr socketDescriptor)
{
    if (!tls) {
        QTcpServer::incomingConnection(socketDescriptor);
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(*tls);
    socket->startServerEncryption();
    addPendingConnection(socket);
}
