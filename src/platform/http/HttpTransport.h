// The byte stream under one connection of the embedded HTTP server: a plain
// socket or a TLS one. Main thread; owned by its HttpConnection.
#pragma once

#include <QByteArray>
#include <QHostAddress>

class HttpTransport {
public:
    class Events {
    public:
        virtual void transportReadable() = 0;
        // Some of what was written has left (not called from inside write()).
        virtual void transportSent() = 0;
        // The peer has gone, the stream failed, or a close asked for is done.
        virtual void transportClosed() = 0;

    protected:
        ~Events() = default;
    };
    enum class Ending { CloseWhenSent, ShutdownWhenSent };

    virtual ~HttpTransport() = default;

    virtual void start(Events* events) = 0;
    // Up to `size` bytes: how many were read, 0 when none are waiting, -1 when
    // the peer has closed its side or the stream failed.
    virtual qint64 read(char* into, qint64 size) = 0;
    // Sends `head` then `body`, in one go when the socket takes them.
    virtual void write(const QByteArray& head, const QByteArray& body) = 0;
    // Written but not yet taken by the system.
    virtual qint64 unsentBytes() const = 0;
    // Off: nothing more is read from the socket for now, so the kernel holds
    // back a client that sends faster than it is served.
    virtual void setReading(bool on) = 0;
    // After what is written has left: close, or shut the sending side only
    // (reading goes on). transportClosed() follows a close.
    virtual void end(Ending ending) = 0;
    // Closes at once, without any event.
    virtual void abort() = 0;

    virtual QHostAddress peerAddress() const = 0;
    virtual quint16 peerPort() const = 0;
};
