// Stands between QXmppClient's socket and its parser: counts the bytes that
// have not made a complete stanza yet and reports when they pass a cap, since
// QXmpp parses that whole buffer again for every chunk that arrives. Main
// thread; owned by the stream that owns the client.
#pragma once

#include <QObject>

#include <functional>

class QSslSocket;
class QXmppClient;
class QXmppOutgoingClient;

class StanzaSizeGuard : public QObject {
    Q_OBJECT
public:
    StanzaSizeGuard(
        QXmppClient& client, qint64 capBytes, std::function<void()> oversized, QObject* parent = nullptr);

    // Whether the guard found the client's socket (false: it does nothing).
    bool isActive() const { return socket != nullptr; }
    // Closes the socket at once: a closing socket would refuse the next
    // connection while it still flushes.
    void dropConnection();

private:
    const qint64 capBytes;
    std::function<void()> oversized;
    QXmppOutgoingClient* stream = nullptr;
    QSslSocket* socket = nullptr;
    qint64 unparsed = 0;
    bool parsed = false;
    // Past the cap, until the next connection: what still arrives is dropped.
    bool discarding = false;

    void socketReadyRead();
};
