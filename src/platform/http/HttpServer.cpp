#include "platform/http/HttpServer.h"

#include "platform/QtScheduler.h"
#include "platform/http/HttpListener.h"
#include "platform/http/PlainTransport.h"
#include "platform/http/TlsTransport.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Connections taken per turn of the event loop; the admitted ones are served in between.
constexpr int acceptsPerTurn = 64;
// Out of descriptors: how soon to look again when no connection closes before.
constexpr std::chrono::milliseconds exhaustedRetry { 250 };
// Descriptors left to the rest of the program (camera, logs, clients, bus)
// when the connection limit follows the descriptor limit.
constexpr rlim_t reservedDescriptors = 128;
constexpr int fewestConnections = 16;
// Each connection costs memory too; the limit stops here however many
// descriptors there are.
constexpr int mostConnections = 16384;

int connectionsTheDescriptorsAllow()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return mostConnections;
    if (limit.rlim_cur <= reservedDescriptors + fewestConnections)
        return fewestConnections;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur - reservedDescriptors, mostConnections));
}
} // namespace

HttpServer::HttpServer(Handler requestHandler, QObject* parent)
    : HttpServer(std::move(requestHandler), std::make_unique<QtScheduler>(), nullptr, parent)
{
}

HttpServer::HttpServer(Handler requestHandler, Scheduler& timers, QObject* parent)
    : HttpServer(std::move(requestHandler), nullptr, &timers, parent)
{
}

HttpServer::HttpServer(
    Handler requestHandler, std::unique_ptr<Scheduler> own, Scheduler* given, QObject* parent)
    : QObject(parent)
    , ownScheduler(std::move(own))
    , scheduler(given ? *given : *ownScheduler)
    , handler(std::move(requestHandler))
    , reaper(this)
    , waits(scheduler, [this](HttpWaitList::Member& member) {
        HttpReaper::Entry entry(reaper);
        static_cast<HttpConnection&>(member).abort();
    })
{
    setLimits(currentLimits);
    waits.setHeadBegun([this] { resume(); });
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::setLimits(const Limits& limits)
{
    currentLimits = limits;
    waits.setDurations({ limits.idleTimeout, limits.headTimeout, limits.evictIdleAfter, limits.sendTimeout });
}

bool HttpServer::start(quint16 port, QString* error, const QHostAddress& address)
{
    stop();
    connectionLimit
        = currentLimits.maxConnections > 0 ? currentLimits.maxConnections : connectionsTheDescriptorsAllow();
    auto bound = std::make_unique<HttpListener>(poller, [this] { acceptPending(); });
    if (!bound->listen(address, port, error))
        return false;
    listener = std::move(bound);
    return true;
}

void HttpServer::stop()
{
    admission.reset();
    paused = false;
    listener.reset();
    auto open = std::move(connections);
    connections.clear();
    for (auto& entry : open) {
        entry.second->detach();
        reaper.release(std::move(entry.second));
    }
}

bool HttpServer::isListening() const
{
    return listener && listener->isListening();
}

quint16 HttpServer::port() const
{
    return isListening() ? listener->port() : 0;
}

void HttpServer::acceptPending()
{
    HttpReaper::Entry entry(reaper);
    for (int taken = 0; taken < acceptsPerTurn && listener; ++taken) {
        const HttpWaitList::Time now = scheduler.now();
        if (!hasRoom(now)) {
            holdBack();
            return;
        }
        const std::optional<HttpListener::Accepted> accepted = listener->next();
        if (!accepted) {
            if (!listener->outOfDescriptors())
                return;
            // The descriptor of the connection closed for room is the one to take next.
            if (closeOneForRoom(now))
                continue;
            outOfDescriptors();
            return;
        }
        if (connectionCount() >= connectionLimit)
            closeOneForRoom(now);
        admit(accepted->descriptor, accepted->peer, accepted->peerPort);
    }
}

bool HttpServer::hasRoom(HttpWaitList::Time now) const
{
    return connectionCount() < connectionLimit || waits.victim(now) != nullptr;
}

bool HttpServer::closeOneForRoom(HttpWaitList::Time now)
{
    HttpWaitList::Member* victim = waits.victim(now);
    if (!victim)
        return false;
    static_cast<HttpConnection*>(victim)->abort();
    return true;
}

void HttpServer::outOfDescriptors()
{
    holdBack();
    if (waits.nextVictimTime())
        return;
    // Nothing of ours will make room: a quick close tells the waiting clients
    // so, where they would otherwise hang in the queue.
    listener->refuseWaiting(acceptsPerTurn);
    lookAgainIn(exhaustedRetry);
}

void HttpServer::admit(int descriptor, const QHostAddress& peer, quint16 peerPort)
{
    std::unique_ptr<HttpTransport> transport;
    if (tls) {
        auto secure = std::make_unique<TlsTransport>(reaper, descriptor, *tls);
        if (!secure->isOpen()) {
            ::close(descriptor);
            return;
        }
        transport = std::move(secure);
    } else {
        transport = std::make_unique<PlainTransport>(poller, reaper, bodyFiles, descriptor, peer, peerPort);
    }
    const HttpConnection::Limits connectionLimits {
        { currentLimits.maxHeadBytes, currentLimits.maxBodyBytes }, currentLimits.maxUnsentBytes
    };
    HttpConnection::Host& host = *this;
    auto connection = std::make_shared<HttpConnection>(std::move(transport), connectionLimits, waits, host);
    connections.emplace(connection.get(), connection);
    connection->begin(connection);
}

void HttpServer::holdBack()
{
    // Full, but nobody waits: the next one to come is looked at when it comes.
    if (!listener || !listener->hasWaiting())
        return;
    paused = true;
    listener->setAccepting(false);
    // A connection that has sent nothing becomes one to close only with time.
    if (const auto when = waits.nextVictimTime())
        lookAgainIn(std::max(HttpWaitList::Time(0), *when - scheduler.now()));
}

void HttpServer::lookAgainIn(std::chrono::milliseconds wait)
{
    admission = scheduler.singleShot(wait, [this] { resume(); });
}

void HttpServer::resume()
{
    if (!paused || !listener)
        return;
    paused = false;
    admission.reset();
    listener->setAccepting(true);
}

void HttpServer::dispatch(const HttpServerRequest& request, const HttpResponder& responder)
{
    if (handler)
        handler(request, responder);
    else
        responder.send(HttpServerResponse::error(404));
}

void HttpServer::refused(int status, const QByteArray& reason, const QHostAddress& peer)
{
    emit requestRefused(status, QString::fromUtf8(reason), peer);
}

void HttpServer::closed(HttpConnection& connection)
{
    const auto found = connections.find(&connection);
    if (found == connections.end())
        return;
    reaper.release(std::move(found->second));
    connections.erase(found);
    // Comes after the erase, so that the lower count is what the next hasRoom() sees.
    resume();
}
