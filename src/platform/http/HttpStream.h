// One answer of the embedded HTTP server that goes on: after its head, parts
// are written as they come until either side closes (a live picture stream).
// The writer decides what to send and when; the connection tells it when all
// it wrote has left and when it is gone. A client that takes nothing of it for
// the server's output time-out is closed, as for any answer. Main thread;
// held by the writer, the connection is owned by its HttpServer.
#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

class HttpStream {
public:
    // The connection's side of it.
    class Sink {
    public:
        virtual bool isStreaming() const = 0;
        virtual void streamWrite(const QByteArray& head, const QByteArray& body) = 0;
        virtual qint64 unsentBytes() const = 0;
        virtual void abort() = 0;

    protected:
        ~Sink() = default;
    };

    struct Events {
        // Everything written so far has been taken by the system.
        std::function<void()> drained;
        // The connection is gone: the client left, timed out, or the server stopped.
        std::function<void()> closed;
    };

    HttpStream() = default;
    // `sink` lives as long as `owner` does.
    HttpStream(std::weak_ptr<void> owner, Sink* sink);

    bool isOpen() const;
    // Queues `head` then `body` (shared, not copied); nothing once closed.
    void write(const QByteArray& head, const QByteArray& body) const;
    // Written but not yet taken by the system; 0 once closed.
    qint64 unsentBytes() const;
    // Drops the connection; `closed` follows.
    void close() const;

private:
    std::weak_ptr<void> owner;
    Sink* sink = nullptr;
};
