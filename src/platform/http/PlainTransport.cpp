#include "platform/http/PlainTransport.h"

#include "platform/http/BodyFileCache.h"
#include "platform/http/HttpReaper.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
constexpr int maxPieces = 16;

bool wouldBlock()
{
    // An interrupted call counts as "not now" rather than as a failure. Call this straight after
    // the failed call, before anything else can change errno.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}
} // namespace

qint64 PlainTransport::Piece::size() const
{
    return file ? file->size : bytes.size();
}

PlainTransport::PlainTransport(SocketPoller& socketPoller, HttpReaper& connectionReaper, BodyFileCache& files,
    int socketDescriptor, const QHostAddress& peerAddress, quint16 peerPort)
    : poller(socketPoller)
    , reaper(connectionReaper)
    , bodyFiles(files)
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
    // Set before registering, because a failed registration reports the closing to `events` from
    // inside this call.
    events = transportEvents;
    watched = EPOLLIN;
    if (!poller.add(descriptor, watched, this))
        fail();
}

qint64 PlainTransport::read(char* into, qint64 size)
{
    if (descriptor < 0)
        return -1;
    // Returns the byte count, 0 for nothing at the moment, or -1 for the end or an error. `size`
    // must be positive, since a recv of 0 bytes is read as the peer's end.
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
    const bool idle = unsent.empty();
    unsent.push_back({ head, nullptr });
    if (std::shared_ptr<const BodyFile> file = body.isEmpty() ? nullptr : bodyFiles.fileFor(body))
        unsent.push_back({ {}, std::move(file) });
    else if (!body.isEmpty())
        unsent.push_back({ body, nullptr });
    unsentTotal += head.size() + body.size();
    if (!idle)
        return;
    // A failure shows as an error or a hang-up on the socket; the connection
    // learns of it there, not inside its own call.
    if (!flush()) {
        unsent.clear();
        unsentTotal = 0;
        return;
    }
    watch();
}

// True means sent or waiting for room; false means the connection is lost. Each round sends either
// a run of byte pieces or one file.
bool PlainTransport::flush()
{
    bool full = false;
    while (!unsent.empty() && !full) {
        const bool sent = unsent.front().file ? sendFile(full) : sendBytes(full);
        if (!sent)
            return false;
    }
    return true;
}

bool PlainTransport::sendBytes(bool& full)
{
    iovec pieces[maxPieces];
    int count = 0;
    qint64 total = 0;
    bool fileFollows = false;
    for (auto it = unsent.begin(); it != unsent.end() && count < maxPieces; ++it) {
        if (it->file) {
            fileFollows = true;
            break;
        }
        // Only the first piece can be partly sent, so only it starts at an offset.
        const qint64 from = count == 0 ? sentOfFirst : 0;
        pieces[count++] = { const_cast<char*>(it->bytes.constData()) + from,
            static_cast<std::size_t>(it->bytes.size() - from) };
        total += it->bytes.size() - from;
    }
    msghdr message {};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<std::size_t>(count);
    // No SIGPIPE when the client has gone; a head waits for the body that follows.
    const ssize_t sent
        = ::sendmsg(descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT | (fileFollows ? MSG_MORE : 0));
    if (sent < 0) {
        // A full socket is no failure: `full` ends the loop in `flush` and the queue stays as it
        // is.
        full = wouldBlock();
        return full;
    }
    advance(sent);
    full = sent < total;
    return true;
}

bool PlainTransport::sendFile(bool& full)
{
    const Piece& first = unsent.front();
    // With its own offset, sendfile leaves the file's position alone, so connections sharing the
    // file do not disturb each other.
    off_t offset = sentOfFirst;
    const ssize_t sent = ::sendfile(
        descriptor, first.file->descriptor, &offset, static_cast<std::size_t>(first.size() - sentOfFirst));
    if (sent < 0) {
        full = wouldBlock();
        return full;
    }
    // The file ended before its stated size; going on would loop without progress.
    if (sent == 0)
        return false;
    // Worked out before `advance`, which may remove the piece that `first` refers to.
    full = sent < first.size() - sentOfFirst;
    advance(sent);
    return true;
}

void PlainTransport::advance(qint64 sent)
{
    unsentTotal -= sent;
    sent += sentOfFirst;
    while (!unsent.empty() && sent >= unsent.front().size()) {
        sent -= unsent.front().size();
        unsent.pop_front();
    }
    sentOfFirst = sent;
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
    // With nothing queued the ending happens now, so `transportClosed` may arrive inside this
    // call.
    if (unsent.empty())
        allSent();
}

void PlainTransport::abort()
{
    // Cleared first, so an aborted connection reports nothing more.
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
        const qint64 before = unsentTotal;
        if (!flush()) {
            fail();
            return;
        }
        // The connection may write more, or close, in here.
        if (unsentTotal < before && events)
            events->transportSent();
        if (unsent.empty())
            allSent();
    }
    // Whatever ran above may have closed the socket.
    if ((flags & (EPOLLIN | EPOLLHUP)) && reading && events)
        events->transportReadable();
}

void PlainTransport::allSent()
{
    // Drops the interest in writability; an idle socket is nearly always writable and would keep
    // waking the poller.
    watch();
    if (!events)
        return;
    if (ending == Ending::CloseWhenSent) {
        // Kept aside because `abort` clears `events`.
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
    // Spares a call to the poller when nothing changes.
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
    unsentTotal = 0;
}
