#include "platform/http/PlainTransport.h"

#include "platform/http/HttpReaper.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
constexpr int maxPieces = 16;

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// Sends the pieces; how many bytes left, 0 when the socket is full, -1 on failure.
qint64 sendPieces(int descriptor, iovec* pieces, int count)
{
    msghdr message {};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<std::size_t>(count);
    // No SIGPIPE when the client has gone.
    const ssize_t sent = ::sendmsg(descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0)
        return sent;
    return wouldBlock() ? 0 : -1;
}

iovec piece(const QByteArray& bytes, qint64 from = 0)
{
    return { const_cast<char*>(bytes.constData()) + from, static_cast<std::size_t>(bytes.size() - from) };
}
} // namespace

PlainTransport::PlainTransport(SocketPoller& socketPoller, HttpReaper& connectionReaper, int socketDescriptor,
                               const QHostAddress& peerAddress, quint16 peerPort)
    : poller(socketPoller)
    , reaper(connectionReaper)
    , descriptor(socketDescriptor)
    , peer(peerAddress)
    , port(peerPort)
{
}

PlainTransport::~PlainTransport()
{
    closeDescriptor();
}

void PlainTransport::start(Events* transportEvents)
{
    events = transportEvents;
    watched = EPOLLIN;
    if (!poller.add(descriptor, watched, this))
        fail();
}

qint64 PlainTransport::read(char* into, qint64 size)
{
    if (descriptor < 0)
        return -1;
    const ssize_t got = ::recv(descriptor, into, static_cast<std::size_t>(size), 0);
    if (got > 0)
        return got;
    if (got < 0 && wouldBlock())
        return 0;
    return -1;
}

void PlainTransport::write(const QByteArray& head, const QByteArray& body)
{
    if (descriptor < 0)
        return;
    if (!unsent.empty()) {
        queue(head, body, 0);
        return;
    }
    iovec pieces[2] = { piece(head), piece(body) };
    const qint64 sent = sendPieces(descriptor, pieces, body.isEmpty() ? 1 : 2);
    if (sent < 0) {
        // The failure shows as an error or a hang-up on the socket; the
        // connection learns of it there, not inside its own call.
        return;
    }
    if (sent < head.size() + body.size()) {
        queue(head, body, sent);
        watch();
    }
}

void PlainTransport::queue(const QByteArray& head, const QByteArray& body, qint64 sent)
{
    if (sent < head.size()) {
        if (unsent.empty())
            sentOfFirst = sent;
        unsent.push_back(head);
        sent = 0;
    } else {
        sent -= head.size();
    }
    if (!body.isEmpty()) {
        if (unsent.empty())
            sentOfFirst = sent;
        unsent.push_back(body);
    }
}

bool PlainTransport::flush()
{
    while (!unsent.empty()) {
        iovec pieces[maxPieces];
        int count = 0;
        for (auto it = unsent.begin(); it != unsent.end() && count < maxPieces; ++it, ++count)
            pieces[count] = piece(*it, count == 0 ? sentOfFirst : 0);
        qint64 sent = sendPieces(descriptor, pieces, count);
        if (sent < 0)
            return false;
        if (sent == 0)
            return true;
        sent += sentOfFirst;
        while (!unsent.empty() && sent >= unsent.front().size()) {
            sent -= unsent.front().size();
            unsent.pop_front();
        }
        sentOfFirst = sent;
    }
    return true;
}

void PlainTransport::setReading(bool on)
{
    if (reading == on || descriptor < 0)
        return;
    reading = on;
    watch();
}

void PlainTransport::end(Ending how)
{
    ending = how;
    if (how == Ending::CloseWhenSent)
        setReading(false);
    if (unsent.empty())
        allSent();
}

void PlainTransport::abort()
{
    events = nullptr;
    closeDescriptor();
}

void PlainTransport::socketReady(quint32 flags)
{
    HttpReaper::Entry entry(reaper);
    if ((flags & EPOLLERR) || ((flags & EPOLLHUP) && !reading)) {
        fail();
        return;
    }
    if ((flags & EPOLLOUT) && !unsent.empty()) {
        if (!flush()) {
            fail();
            return;
        }
        if (unsent.empty())
            allSent();
    }
    // Whatever ran above may have closed the socket.
    if ((flags & (EPOLLIN | EPOLLHUP)) && reading && events)
        events->transportReadable();
}

void PlainTransport::allSent()
{
    watch();
    if (!events)
        return;
    if (ending == Ending::CloseWhenSent) {
        Events* told = events;
        abort();
        told->transportClosed();
        return;
    }
    if (ending == Ending::ShutdownWhenSent)
        ::shutdown(descriptor, SHUT_WR);
}

void PlainTransport::watch()
{
    if (descriptor < 0)
        return;
    const quint32 wanted = (reading ? quint32(EPOLLIN) : 0u) | (unsent.empty() ? 0u : quint32(EPOLLOUT));
    if (wanted == watched)
        return;
    watched = wanted;
    poller.change(descriptor, wanted, this);
}

void PlainTransport::fail()
{
    Events* told = events;
    abort();
    if (told)
        told->transportClosed();
}

void PlainTransport::closeDescriptor()
{
    if (descriptor < 0)
        return;
    poller.remove(descriptor, this);
    ::close(descriptor);
    descriptor = -1;
    unsent.clear();
}
