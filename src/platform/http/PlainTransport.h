// A plain TCP connection of the embedded HTTP server on its raw descriptor,
// watched through the server's SocketPoller: no Qt object per socket, answers
// sent straight from their buffers (head and body in one call, no copy), or
// a body served again straight from its memory file. Main thread; owned by
// its HttpConnection.
#pragma once

#include "platform/http/HttpTransport.h"
#include "platform/http/SocketPoller.h"

#include <deque>
#include <memory>
#include <optional>

class BodyFileCache;
class HttpReaper;
struct BodyFile;

class PlainTransport final : public HttpTransport, private SocketPoller::Watcher {
public:
    // Takes over `descriptor`, a connected non-blocking socket.
    PlainTransport(SocketPoller& poller, HttpReaper& reaper, BodyFileCache& bodyFiles, int descriptor,
        const QHostAddress& peer, quint16 peerPort);
    ~PlainTransport() override;
    PlainTransport(const PlainTransport&) = delete;
    PlainTransport& operator=(const PlainTransport&) = delete;

    void start(Events* events) override;
    qint64 read(char* into, qint64 size) override;
    void write(const QByteArray& head, const QByteArray& body) override;
    qint64 unsentBytes() const override { return unsentTotal; }
    void setReading(bool on) override;
    void end(Ending ending) override;
    void abort() override;
    QHostAddress peerAddress() const override { return peer; }
    quint16 peerPort() const override { return port; }

private:
    // Shared bytes or a shared memory file: nothing is copied to queue them.
    struct Piece {
        QByteArray bytes;
        std::shared_ptr<const BodyFile> file;
        qint64 size() const;
    };
    SocketPoller& poller;
    HttpReaper& reaper;
    BodyFileCache& bodyFiles;
    int descriptor;
    QHostAddress peer;
    quint16 port;
    Events* events = nullptr;
    // The first one partly sent.
    std::deque<Piece> unsent;
    qint64 sentOfFirst = 0;
    qint64 unsentTotal = 0;
    bool reading = true;
    quint32 watched = 0;
    std::optional<Ending> ending;

    void socketReady(quint32 flags) override;
    bool flush();
    bool sendBytes(bool& full);
    bool sendFile(bool& full);
    void advance(qint64 sent);
    void allSent();
    void watch();
    void fail();
    void closeDescriptor();
};
