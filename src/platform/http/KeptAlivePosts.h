// POSTs to plain HTTP servers over connections of the station's own, kept
// open between requests. Frames go up several times a second: a fresh
// connection for each costs its handshake and Qt's network thread, and on a
// connection Qt keeps alive it sends the body as a second small segment that
// Nagle's algorithm holds until the server's delayed ACK. Here the head and
// the body leave in one write, with Nagle's algorithm off.
//
// One request at a time per connection; a server's idle connections are kept
// for a while. A request that a kept connection loses before any answer (the
// server had closed it meanwhile) is sent once more on a fresh one. A
// redirect is handed over as it came. Callbacks run from the event loop, never
// inside post() or cancel(). Main thread; owned by the HTTP client.
#pragma once

#include "platform/Scheduler.h"
#include "platform/http/HttpClient.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class KeptAlivePosts : public QObject {
    Q_OBJECT
public:
    // A server's idle connection is closed after this long unused.
    static constexpr std::chrono::seconds idleLimit { 30 };
    static constexpr int idlePerServer = 2;
    // Sends the same request another way, for answers this class leaves to
    // that way (redirects).
    using HandOver = std::function<HttpRequestPtr(HttpCallbacks)>;

    // The requests' deadlines run on `scheduler`, which must outlive this.
    explicit KeptAlivePosts(Scheduler& scheduler, QObject* parent = nullptr);
    ~KeptAlivePosts() override;

    // Whether a request to `url` can go this way: plain HTTP, no user in the
    // URL, and no proxy for it (as Qt's own requests would choose).
    static bool carries(const QUrl& url);

    // `timeout` is both the longest wait for any progress and the longest the
    // whole request may take, however slowly its answer comes (zero: none).
    // Destroying the request detaches it; destroying this detaches every request.
    HttpRequestPtr post(const QUrl& url, const QByteArray& contentType, const QByteArray& body,
        std::chrono::milliseconds timeout, HttpCallbacks callbacks, HandOver redirect);

    // Connections open now, busy or idle (for tests).
    int openConnections() const;

private:
    class Connection;
    struct Post;
    class PostHandle;
    friend class Connection;
    friend class PostHandle;

    Scheduler& scheduler;
    std::vector<Connection*> connections; // children

    void send(const std::shared_ptr<Post>& post, bool freshConnection);
    void becameIdle(Connection* connection);
    void discard(Connection* connection);
    void expire(const std::shared_ptr<Post>& post);
    void deliver(const std::shared_ptr<Post>& post, std::function<void(HttpCallbacks&)> outcome);
};
