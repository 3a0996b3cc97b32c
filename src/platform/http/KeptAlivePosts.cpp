#include "platform/http/KeptAlivePosts.h"

#include "platform/http/BodyText.h"
#include "platform/http/HttpResponseParser.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
const QString timedOutDescription = QStringLiteral("The request timed out");
constexpr qint64 readBufferBytes = 64 * 1024;

// Decides which requests may share a connection: the host "Example.com" without a port and
// "example.com" with port 80 both give "example.com:80".
QString serverKey(const QUrl& url)
{
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(80));
}

QByteArray messageFor(const QUrl& url, const QByteArray& contentType, const QByteArray& body)
{
    // Fully encoded text is plain ASCII, so the conversion to Latin-1 loses nothing.
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray message;
    message.reserve(body.size() + 256);
    // The authority would include user info, which carries() turns away.
    message += "POST " + target + " HTTP/1.1\r\nHost: " + url.authority(QUrl::FullyEncoded).toLatin1()
        + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: keep-alive\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
    message += body;
    return message;
}
} // namespace

struct KeptAlivePosts::Post {
    QUrl url;
    QString server;
    QByteArray message;
    std::chrono::milliseconds timeout { 0 };
    HttpCallbacks callbacks;
    HandOver redirect;
    HttpRequestPtr handedOver;
    QPointer<Connection> on;
    // The whole request's time-out, from its start.
    Timer deadline;
    bool retried = false;
    // Delivered or cancelled: nothing more is told.
    bool finished = false;
};

class KeptAlivePosts::Connection : public QObject {
public:
    Connection(KeptAlivePosts& owner, const QUrl& url)
        : QObject(&owner)
        , server(serverKey(url))
        , owner(owner)
        , host(url.host())
        , port(static_cast<quint16>(url.port(80)))
    {
        // Chosen already: no proxy for this server.
        socket.setProxy(QNetworkProxy::NoProxy);
        // Drained on every readyRead: memory stays bounded however fast an answer comes.
        socket.setReadBufferSize(readBufferBytes);
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { timedOut(); });
        connect(&socket, &QTcpSocket::connected, this, [this] { connected(); });
        connect(&socket, &QTcpSocket::readyRead, this, [this] { readAnswer(); });
        connect(&socket, &QTcpSocket::bytesWritten, this, [this] { progressed(); });
        connect(&socket, &QTcpSocket::disconnected, this, [this] { lost(); });
        connect(&socket, &QAbstractSocket::errorOccurred, this, [this] { lost(); });
    }
    ~Connection() override { close(); }

    const QString server;

    // A socket still connecting does not count, even without a post.
    bool idle() const { return !current && !closed && socket.state() == QAbstractSocket::ConnectedState; }

    void start(const std::shared_ptr<Post>& post)
    {
        current = post;
        post->on = this;
        parser.reset();
        // Replaces the idle timer with the post's own time-out, or stops it when the post has
        // none.
        progressed();
        // A new socket has to connect first; connected() then writes the message.
        if (socket.state() == QAbstractSocket::ConnectedState)
            socket.write(post->message);
        else if (socket.state() == QAbstractSocket::UnconnectedState)
            socket.connectToHost(host, port);
    }

    // What was sent cannot be taken back: the connection goes.
    void abandon()
    {
        current.reset();
        owner.discard(this);
    }

    // Stops listening to the socket and drops it; idempotent.
    void close()
    {
        closed = true;
        timer.stop();
        // Before abort(), which would otherwise emit disconnected and lead back into lost().
        QObject::disconnect(&socket, nullptr, this, nullptr);
        socket.abort();
    }

    void waitIdle() { timer.start(std::chrono::milliseconds(idleLimit)); }

private:
    KeptAlivePosts& owner;
    const QString host;
    const quint16 port;
    QTcpSocket socket;
    QTimer timer;
    HttpResponseParser parser;
    std::shared_ptr<Post> current;
    // Has answered a request before: a loss before any answer may be the
    // server closing it while it lay idle.
    bool served = false;
    bool closed = false;

    // Restarts the time-out at each sign of progress, so it limits silence and not the whole
    // exchange: with 30 s, an answer arriving in pieces 20 s apart does not time out.
    void progressed()
    {
        if (current && current->timeout.count() > 0)
            timer.start(current->timeout);
        else
            timer.stop();
    }

    void connected()
    {
        // Turns off Nagle's algorithm, which could hold back small writes; done here because the
        // option needs an open socket.
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (current)
            socket.write(current->message);
    }

    void readAnswer()
    {
        const QByteArray data = socket.readAll();
        if (closed || data.isEmpty())
            return;
        if (!current) {
            // Bytes nobody asked for: this is no connection to reuse.
            owner.discard(this);
            return;
        }
        progressed();
        // Reuse needs all the bytes consumed: if 300 were read and 280 used, the other 20 would be
        // taken for the start of the next answer.
        const std::size_t used = parser.feed(data.constData(), static_cast<std::size_t>(data.size()));
        if (parser.state() == HttpResponseParser::State::Complete)
            // An answer before the whole request went out leaves the rest of
            // it in the way of the next one.
            answered(used == static_cast<std::size_t>(data.size()) && parser.keepAlive()
                && socket.bytesToWrite() == 0);
        else if (parser.state() == HttpResponseParser::State::Failed)
            failed(QString::fromLatin1(parser.errorText()), false);
    }

    void lost()
    {
        if (closed)
            return;
        // The server closed a connection that lay idle, so there is no request to tell.
        if (!current) {
            owner.discard(this);
            return;
        }
        // What came before the close is read first.
        if (socket.bytesAvailable() > 0) {
            readAnswer();
            if (closed || !current)
                return;
        }
        // Without a byte of answer on a connection that worked before, the post goes out once more
        // on a fresh one. `retried` rules out a third sending, and a loss on a connection's first
        // post is reported as a failure.
        if (!parser.started() && served && !current->retried) {
            std::shared_ptr<Post> post = std::move(current);
            post->on = nullptr;
            post->retried = true;
            owner.discard(this);
            owner.send(post, true);
            return;
        }
        // An answer framed by the end of the connection becomes complete only here; the connection
        // itself is gone, hence answered(false).
        parser.finish();
        if (parser.state() == HttpResponseParser::State::Complete) {
            answered(false);
            return;
        }
        const QAbstractSocket::SocketError error = socket.error();
        // A plain close by the server explains nothing, so the parser's text is used for it; other
        // errors, such as a refused connection, are described by the socket.
        const bool socketSays
            = error != QAbstractSocket::RemoteHostClosedError && error != QAbstractSocket::UnknownSocketError;
        failed(socketSays ? socket.errorString() : QString::fromLatin1(parser.errorText()), false);
    }

    void timedOut()
    {
        if (current)
            failed(timedOutDescription, true);
        else
            owner.discard(this);
    }

    void answered(bool reusable)
    {
        // Emptied before becameIdle(), whose count relies on idle(), which is false while a post
        // is set.
        std::shared_ptr<Post> post = std::move(current);
        post->on = nullptr;
        served = true;
        // Copied now because delivery is queued, and by then the parser may have been reset for
        // another post.
        const int status = parser.status();
        const QByteArray body = parser.body();
        const QByteArray contentType = parser.header(QByteArrayLiteral("Content-Type"));
        const bool redirected = status >= 300 && status < 400 && !parser.header("Location").isEmpty();
        if (reusable)
            owner.becameIdle(this);
        else
            owner.discard(this);
        // Without a hand-over function, a redirect is delivered like any other answer.
        if (redirected && post->redirect) {
            // The callbacks move on to the new request, which reports in place of this one.
            owner.deliver(
                post, [post](HttpCallbacks& run) { post->handedOver = post->redirect(std::move(run)); });
            return;
        }
        owner.deliver(post, [status, body, contentType](HttpCallbacks& run) {
            if (run.onFinished)
                run.onFinished(HttpResponse { status, body, BodyText::decode(body, contentType) });
        });
    }

    void failed(const QString& description, bool timedOut)
    {
        std::shared_ptr<Post> post = std::move(current);
        post->on = nullptr;
        owner.discard(this);
        owner.deliver(post, [description, timedOut](HttpCallbacks& run) {
            if (run.onFailed)
                run.onFailed(HttpError { description, timedOut });
        });
    }
};

class KeptAlivePosts::PostHandle : public HttpRequest {
public:
    explicit PostHandle(std::shared_ptr<Post> post)
        : post(std::move(post))
    {
    }
    ~PostHandle() override { cancel(); }

    void cancel() override
    {
        post->finished = true;
        post->callbacks = {};
        post->redirect = {};
        post->handedOver.reset();
        if (post->deadline)
            post->deadline->invalidate();
        if (Connection* connection = post->on.data()) {
            post->on = nullptr;
            connection->abandon();
        }
    }
    QUrl url() const override { return post->url; }

private:
    std::shared_ptr<Post> post;
};

KeptAlivePosts::KeptAlivePosts(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , scheduler(scheduler)
{
}

// The connections are child objects, deleted by the QObject base after this class's members are
// gone; closing them here stops their signals from reaching the owner by then.
KeptAlivePosts::~KeptAlivePosts()
{
    // The requests still out hear nothing more.
    for (Connection* connection : connections)
        connection->close();
}

bool KeptAlivePosts::carries(const QUrl& url)
{
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    // Qt lists the proxies in order of preference, so the first one decides.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy;
}

HttpRequestPtr KeptAlivePosts::post(const QUrl& url, const QByteArray& contentType, const QByteArray& body,
    std::chrono::milliseconds timeout, HttpCallbacks callbacks, HandOver redirect)
{
    auto post = std::make_shared<Post>();
    post->url = url;
    post->server = serverKey(url);
    post->message = messageFor(url, contentType, body);
    post->timeout = timeout;
    post->callbacks = std::move(callbacks);
    post->redirect = std::move(redirect);
    if (timeout.count() > 0) {
        // Weak: the post owns its timer; this may be gone before it fires.
        std::weak_ptr<Post> weak = post;
        QPointer<KeptAlivePosts> self = this;
        post->deadline = scheduler.singleShot(timeout, [self, weak] {
            if (const std::shared_ptr<Post> expired = weak.lock(); expired && self)
                self->expire(expired);
        });
    }
    send(post, false);
    return std::make_unique<PostHandle>(post);
}

int KeptAlivePosts::openConnections() const
{
    return static_cast<int>(connections.size());
}

void KeptAlivePosts::send(const std::shared_ptr<Post>& post, bool freshConnection)
{
    Connection* chosen = nullptr;
    // A retry skips the search, since another idle connection may have been closed by the server
    // as well.
    if (!freshConnection) {
        // The most recently used idle connection to the server.
        const auto found
            = std::find_if(connections.rbegin(), connections.rend(), [&](const Connection* connection) {
                  return connection->server == post->server && connection->idle();
              });
        if (found != connections.rend())
            chosen = *found;
    }
    if (!chosen) {
        chosen = new Connection(*this, post->url); // child of this
        connections.push_back(chosen);
    }
    chosen->start(post);
}

void KeptAlivePosts::becameIdle(Connection* connection)
{
    // Kept in the order of use: the last is the most recent.
    connections.erase(std::remove(connections.begin(), connections.end(), connection), connections.end());
    connections.push_back(connection);
    connection->waitIdle();
    int idleHere = 0;
    // Walks from the newest, so the oldest idle one beyond the limit goes: with a limit of 2 and
    // three idle, the third met. Each call adds one idle connection, so one discard is enough, and
    // the loop must stop there because the erase invalidates its iterators.
    for (auto it = connections.rbegin(); it != connections.rend(); ++it) {
        if ((*it)->server == connection->server && (*it)->idle() && ++idleHere > idlePerServer) {
            discard(*it);
            break;
        }
    }
}

void KeptAlivePosts::discard(Connection* connection)
{
    // A connection already taken out is ignored, so repeated calls are harmless.
    const auto found = std::find(connections.begin(), connections.end(), connection);
    if (found == connections.end())
        return;
    connections.erase(found);
    connection->close();
    // Not at once: the call may come from inside one of its socket's signals.
    connection->deleteLater();
}

void KeptAlivePosts::expire(const std::shared_ptr<Post>& post)
{
    if (post->finished)
        return;
    if (Connection* connection = post->on.data()) {
        post->on = nullptr;
        connection->abandon();
    }
    deliver(post, [](HttpCallbacks& run) {
        if (run.onFailed)
            run.onFailed(HttpError { timedOutDescription, true });
    });
}

void KeptAlivePosts::deliver(const std::shared_ptr<Post>& post, std::function<void(HttpCallbacks&)> outcome)
{
    // From the event loop: a callback may destroy its request, this, or start
    // the next request, none of which may happen inside a socket's signal.
    QMetaObject::invokeMethod(
        this,
        [post, outcome = std::move(outcome)] {
            if (post->finished)
                return;
            post->finished = true;
            post->deadline.reset();
            HttpCallbacks run = std::move(post->callbacks);
            post->callbacks = {};
            outcome(run);
        },
        Qt::QueuedConnection);
}
