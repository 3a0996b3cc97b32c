#include "platform/http/TlsTransport.h"

#include "platform/http/HttpReaper.h"

#include <QSslSocket>

#include <sys/socket.h>

namespace {
// Unread bytes wait in the kernel beyond this.
constexpr qint64 readBufferBytes = 64 * 1024;
} // namespace

TlsTransport::TlsTransport(
    HttpReaper& connectionReaper, int descriptor, const QSslConfiguration& configuration)
    : reaper(connectionReaper)
    , socket(std::make_unique<QSslSocket>())
{
    if (!socket->setSocketDescriptor(descriptor)) {
        // A null socket marks the failed takeover; isOpen() and the other methods test for it.
        socket.reset();
        return;
    }
    socket->setReadBufferSize(readBufferBytes);
    socket->setSslConfiguration(configuration);
    socket->startServerEncryption();
}

TlsTransport::~TlsTransport()
{
    abort();
}

bool TlsTransport::isOpen() const
{
    return socket != nullptr;
}

void TlsTransport::start(Events* transportEvents)
{
    events = transportEvents;
    QSslSocket* raw = socket.get();
    QObject::connect(raw, &QSslSocket::readyRead, raw, [this] {
        HttpReaper::Entry entry(reaper);
        if (events)
            events->transportReadable();
    });
    QObject::connect(raw, &QSslSocket::bytesWritten, raw, [this] { shutDownWhenSent(); });
    QObject::connect(raw, &QSslSocket::encryptedBytesWritten, raw, [this] {
        HttpReaper::Entry entry(reaper);
        if (events)
            events->transportSent();
        shutDownWhenSent();
    });
    QObject::connect(raw, &QSslSocket::disconnected, raw, [this] {
        HttpReaper::Entry entry(reaper);
        closed();
    });
}

qint64 TlsTransport::read(char* into, qint64 size)
{
    if (!socket)
        return -1;
    const qint64 got = socket->read(into, size);
    if (got > 0)
        return got;
    // Zero means nothing to read yet, while -1 means that the connection is over or failed.
    return got < 0 || socket->state() != QAbstractSocket::ConnectedState ? -1 : 0;
}

void TlsTransport::write(const QByteArray& head, const QByteArray& body)
{
    if (!socket)
        return;
    socket->write(head);
    if (!body.isEmpty())
        socket->write(body);
}

qint64 TlsTransport::unsentBytes() const
{
    // Plain bytes not yet encrypted, and encrypted ones not yet sent.
    return socket ? socket->bytesToWrite() + socket->encryptedBytesToWrite() : 0;
}

void TlsTransport::end(Ending how)
{
    if (!socket)
        return;
    ending = how;
    if (how == Ending::ShutdownWhenSent) {
        shutDownWhenSent();
        return;
    }
    socket->disconnectFromHost();
    // disconnectFromHost() may finish at once or wait for queued bytes. If the disconnected signal
    // already ran closed(), events is null by now and the receiver is not told twice.
    if (socket && socket->state() == QAbstractSocket::UnconnectedState)
        closed();
}

void TlsTransport::abort()
{
    events = nullptr;
    if (!socket)
        return;
    // Disconnecting the signals first keeps the socket's abort() from re-entering closed(). The
    // object itself is kept, since this may run inside one of its own signals.
    socket->disconnect();
    socket->abort();
}

QHostAddress TlsTransport::peerAddress() const
{
    return socket ? socket->peerAddress() : QHostAddress();
}

quint16 TlsTransport::peerPort() const
{
    return socket ? socket->peerPort() : 0;
}

void TlsTransport::shutDownWhenSent()
{
    // Tells the client that the answer is complete while still reading what it sends.
    if (socket && ending == Ending::ShutdownWhenSent && socket->bytesToWrite() == 0
        && socket->socketDescriptor() >= 0)
        ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
}

void TlsTransport::closed()
{
    // abort() clears events, so the receiver is saved first. It is told last, when the transport
    // is already shut.
    Events* told = events;
    abort();
    if (told)
        told->transportClosed();
}
