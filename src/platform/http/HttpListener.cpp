#include "platform/http/HttpListener.h"

#include <QTcpServer>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Qt listens with a backlog of 50. Connections beyond the limit wait in this
// queue until taken; one that finds it full waits for the kernel's
// retransmission (a second or more), however soon room is made. The kernel
// caps it (net.core.somaxconn).
constexpr int listenBacklog = 4096;
} // namespace

HttpListener::HttpListener(SocketPoller& socketPoller, std::function<void()> onWaiting)
    : poller(socketPoller)
    , waiting(std::move(onWaiting))
{
}

HttpListener::~HttpListener()
{
    if (descriptor >= 0)
        poller.remove(descriptor, this);
    if (spare >= 0)
        ::close(spare);
}

bool HttpListener::listen(const QHostAddress& address, quint16 port, QString* error)
{
    auto bound = std::make_unique<QTcpServer>();
    if (!bound->listen(address, port)) {
        if (error)
            *error = bound->errorString();
        return false;
    }
    // Qt's own watch stops here: the poller takes the socket over.
    bound->pauseAccepting();
    const int socket = static_cast<int>(bound->socketDescriptor());
    ::listen(socket, listenBacklog);
    if (!poller.add(socket, EPOLLIN, this)) {
        if (error)
            *error = QStringLiteral("cannot watch the listening socket");
        return false;
    }
    server = std::move(bound);
    descriptor = socket;
    spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return true;
}

void HttpListener::refuseWaiting(int most)
{
    for (int i = 0; i < most && descriptor >= 0; ++i) {
        if (spare < 0)
            spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (spare < 0)
            return;
        ::close(spare);
        const int socket = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        const int failure = socket < 0 ? errno : 0;
        if (socket >= 0)
            ::close(socket);
        spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (socket < 0 && failure != ECONNABORTED && failure != EINTR)
            return;
    }
}

quint16 HttpListener::port() const
{
    return server ? server->serverPort() : 0;
}

void HttpListener::setAccepting(bool on)
{
    if (on == accepting || descriptor < 0)
        return;
    accepting = on;
    poller.change(descriptor, on ? quint32(EPOLLIN) : 0u, this);
}

bool HttpListener::hasWaiting() const
{
    pollfd waiting { descriptor, POLLIN, 0 };
    return descriptor >= 0 && ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN);
}

std::optional<HttpListener::Accepted> HttpListener::next()
{
    exhausted = false;
    if (descriptor < 0)
        return std::nullopt;
    for (;;) {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        const int socket = ::accept4(
            descriptor, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            // A client that gave up while queued, or a signal: try the next one.
            if (errno == ECONNABORTED || errno == EINTR || errno == EPROTO)
                continue;
            exhausted = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
            return std::nullopt;
        }
        // Answers go out as soon as they are written, not held for the peer's ACK.
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Accepted accepted;
        accepted.descriptor = socket;
        accepted.peer = QHostAddress(reinterpret_cast<const sockaddr*>(&address));
        accepted.peerPort
            = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        return accepted;
    }
}

void HttpListener::socketReady(quint32)
{
    waiting();
}
