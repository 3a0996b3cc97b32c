// A plain TCP connection of the embedded HTTP server on its raw descriptor,
// watched through the server's SocketPoller: no Qt object per socket, answers
// sent straight from their buffers (head and body in one call, no copy).
// Main thread; owned by its HttpConnection.
#pragma once

#include "platform/http/HttpTransport.h"
#include "platform/http/SocketPoller.h"

#include <deque>
#include <optional>

class HttpReaper;

class PlainTransport final : public HttpTransport, private SocketPoller::Watcher {
public:
    // Takes over `descriptor`, a connected non-blocking socket.
    PlainTransport(SocketPoller& poller, HttpReaper& reaper, int descriptor, const QHostAddress& peer,
                   quint16 peerPort);
    ~PlainTransport() override;
    PlainTransport(const PlainTransport&) = delete;
    PlainTransport& operator=(const PlainTransport&) = delete;

    void start(Events* events) override;
    qint64 read(char* into, qint64 size) override;
    void write(const QByteArray& head, const QByteArray& body) override;
    bool hasUnsent() const override { return !unsent.empty(); }
    void setReading(bool on) override;
    void end(Ending ending) override;
    void abort() override;
    QHostAddress peerAddress() const override { return peer; }
    quint16 peerPort() const override { return port; }

private:
    SocketPoller& poller;
    HttpReaper& reaper;
    int descriptor;
    QHostAddress peer;
    quint16 port;
    Events* events = nullptr;
    // Shared copies of the answers' buffers, the first one partly sent.
    std::deque<QByteArray> unsent;
    qint64 sentOfFirst = 0;
    bool reading = true;
    quint32 watched = 0;
    std::optional<Ending> ending;

    void socketReady(quint32 flags) override;
    void queue(const QByteArray& head, const QByteArray& body, qint64 sent);
    bool flush();
    void allSent();
    void watch();
    void fail();
    void closeDescriptor();
};
