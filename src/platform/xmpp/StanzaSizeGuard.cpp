#include "platform/xmpp/StanzaSizeGuard.h"

#include "platform/Log.h"

#include <QSslSocket>
#include <QXmppClient.h>
#include <QXmppLogger.h>
#include <QXmppOutgoingClient.h>

StanzaSizeGuard::StanzaSizeGuard(
    QXmppClient& client, qint64 capBytes, std::function<void()> oversized, QObject* parent)
    : QObject(parent)
    , capBytes(capBytes)
    , oversized(std::move(oversized))
{
    // The client keeps one stream, and the stream one socket, for its whole life.
    stream = client.findChild<QXmppOutgoingClient*>(QString(), Qt::FindDirectChildrenOnly);
    socket = stream ? stream->findChild<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!socket) {
        Log::warning(QStringLiteral("StanzaSizeGuard: the XMPP client's socket was not found; stanza sizes "
                                    "are not limited"));
        return;
    }
    // The stream's own reader runs from ours, after the count.
    QObject::disconnect(socket, &QSslSocket::readyRead, stream, nullptr);
    connect(socket, &QSslSocket::readyRead, this, &StanzaSizeGuard::socketReadyRead);
    connect(socket, &QSslSocket::connected, this, [this] {
        unparsed = 0;
        discarding = false;
    });
    // The stream logs what it received each time its buffer parsed, and then empties it.
    connect(stream, &QXmppLoggable::logMessage, this, [this](QXmppLogger::MessageType type, const QString&) {
        if (type == QXmppLogger::ReceivedMessage)
            parsed = true;
    });
}

void StanzaSizeGuard::dropConnection()
{
    if (socket)
        socket->abort();
}

void StanzaSizeGuard::socketReadyRead()
{
    if (discarding) {
        socket->readAll();
        return;
    }
    unparsed += socket->bytesAvailable();
    parsed = false;
    // A private slot of QXmppStream: reachable by name only.
    QMetaObject::invokeMethod(stream, "_q_socketReadyRead", Qt::DirectConnection);
    if (parsed) {
        unparsed = 0;
        return;
    }
    if (unparsed <= capBytes)
        return;
    unparsed = 0;
    discarding = true;
    oversized();
}
