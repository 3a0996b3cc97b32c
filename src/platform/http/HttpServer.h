// The embedded HTTP/1.1 server: listens on a port, reads requests with
// keep-alive and hands each to one handler, which answers through its
// HttpResponder at once or later. Plain sockets are watched through one epoll
// set; TLS ones are QSslSockets. At its connection limit, or out of
// descriptors, it stops taking new connections (the kernel queues them) unless
// one that is waiting for a request can be closed to make room; while
// newcomers wait, answers close their connections so that everyone gets a
// turn. Its time-outs run on a scheduler.
// Main thread, handlers included; owned by whoever serves (not destroyed from
// inside its own handler).
#pragma once

#include "platform/Scheduler.h"
#include "platform/http/BodyFileCache.h"
#include "platform/http/HttpConnection.h"
#include "platform/http/HttpReaper.h"
#include "platform/http/HttpResponder.h"
#include "platform/http/HttpServerRequest.h"
#include "platform/http/HttpWaitList.h"
#include "platform/http/SocketPoller.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class HttpListener;

class HttpServer : public QObject, private HttpConnection::Host {
    Q_OBJECT
public:
    struct Limits {
        std::size_t maxHeadBytes = 8 * 1024;
        // Larger bodies are refused with 413.
        qint64 maxBodyBytes = 64 * 1024;
        // A connection that has not delivered a whole request (head and
        // body) this long after it opened or after its last answer is closed.
        std::chrono::milliseconds idleTimeout { 10000 };
        // A request head must be complete this long after its first byte.
        std::chrono::milliseconds headTimeout { 5000 };
        // A connection stops reading while more of its answers than this
        // waits to be sent, and is closed when its client has taken none of
        // them for `sendTimeout`.
        qint64 maxUnsentBytes = 256 * 1024;
        std::chrono::milliseconds sendTimeout { 10000 };
        // Beyond this, a new connection waits in the kernel's queue until one
        // closes or one can be closed to make room: the one that has waited
        // longest without a complete request, when it has sent part of one
        // (head or body), or nothing for `evictIdleAfter`. 0: as many as the
        // descriptor limit at start leaves beside the rest of the program.
        int maxConnections = 0;
        std::chrono::milliseconds evictIdleAfter { 1000 };
    };
    using Handler = std::function<void(const HttpServerRequest&, const HttpResponder&)>;

    // On the run loop's own timers.
    explicit HttpServer(Handler handler, QObject* parent = nullptr);
    // `scheduler` outlives the server.
    HttpServer(Handler handler, Scheduler& scheduler, QObject* parent = nullptr);
    ~HttpServer() override;

    void setLimits(const Limits& limits);
    // From the next start on, connections speak TLS with this certificate and
    // key; nothing for plain HTTP.
    void setTls(std::optional<QSslConfiguration> configuration) { tls = std::move(configuration); }
    Limits limits() const { return currentLimits; }

    // Listens on the port, or on one the system chooses when it is 0; on
    // failure returns false with the reason in `error`.
    bool start(quint16 port, QString* error, const QHostAddress& address = QHostAddress::Any);
    // Stops listening and drops every open connection.
    void stop();
    bool isListening() const;
    // The bound port after a successful start, else 0.
    quint16 port() const;
    int connectionCount() const { return static_cast<int>(connections.size()); }

signals:
    // A request was refused before reaching the handler: malformed (400) or
    // too large (413, 431).
    void requestRefused(int status, const QString& reason, const QHostAddress& peer);

private:
    std::unique_ptr<Scheduler> ownScheduler;
    Scheduler& scheduler;
    Handler handler;
    Limits currentLimits;
    // maxConnections, or what the descriptors allow, from the last start.
    int connectionLimit = 0;
    std::optional<QSslConfiguration> tls;
    HttpReaper reaper;
    SocketPoller poller;
    BodyFileCache bodyFiles;
    HttpWaitList waits;
    std::unique_ptr<HttpListener> listener;
    std::unordered_map<HttpConnection*, std::shared_ptr<HttpConnection>> connections;
    // Looks again for room while new connections are held back.
    Timer admission;
    // New connections wait in the kernel's queue, not taken for now.
    bool paused = false;

    HttpServer(Handler handler, std::unique_ptr<Scheduler> own, Scheduler* given, QObject* parent);
    void acceptPending();
    bool hasRoom(HttpWaitList::Time now) const;
    bool closeOneForRoom(HttpWaitList::Time now);
    void outOfDescriptors();
    void admit(int descriptor, const QHostAddress& peer, quint16 peerPort);
    void holdBack();
    void lookAgainIn(std::chrono::milliseconds wait);
    void resume();

    void dispatch(const HttpServerRequest& request, const HttpResponder& responder) override;
    void refused(int status, const QByteArray& reason, const QHostAddress& peer) override;
    void closed(HttpConnection& connection) override;
    bool mayKeepAlive() const override { return !paused; }
};
