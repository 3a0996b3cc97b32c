#include "platform/http/HttpConnection.h"

#include "platform/http/HttpResponder.h"

namespace {
// Read while a request is being handled up to this much, then leave the rest
// in the kernel, so a client that sends faster than it is served is slowed
// down instead of filling memory.
constexpr qint64 readBufferBytes = 64 * 1024;
// After refusing a body, what the client still sends is read and dropped (up
// to this much), so that it sees the answer instead of a reset connection.
constexpr qint64 maxDrainBytes = 16 * 1024 * 1024;

// One read buffer for every connection of the thread: what is read into it is
// parsed, and the rest kept, before anything else can run.
thread_local char scratch[readBufferBytes];

const QByteArray continueLine = QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n");
} // namespace

HttpConnection::HttpConnection(
    std::unique_ptr<HttpTransport> stream, Limits limits, HttpWaitList& waitList, Host& connectionHost)
    : transport(std::move(stream))
    , parser(limits.request)
    , maxUnsentBytes(limits.maxUnsentBytes)
    , waits(waitList)
    , host(&connectionHost)
{
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::begin(std::weak_ptr<HttpConnection> me)
{
    self = std::move(me);
    transport->start(this);
    if (finished)
        return;
    // The whole request must arrive within the time-out, however slowly it
    // trickles in; partial bytes do not restart the clock.
    waits.waitForRequest(*this);
    processPending(true);
}

void HttpConnection::transportReadable()
{
    if (draining)
        drain();
    else if (!open)
        transport->setReading(false);
    else if (outputBlocked)
        updateReading();
    else if (handling)
        holdWhileHandling();
    else
        processPending(true);
}

void HttpConnection::transportSent()
{
    trackOutput(true);
    if (outputBlocked && transport->unsentBytes() <= maxUnsentBytes) {
        outputBlocked = false;
        if (open) {
            updateReading();
            processPending(true);
        }
    }
    // The clock for the next request starts once the client has all its answers.
    if (open && !handling && !outputBlocked && transport->unsentBytes() == 0 && !isWaiting()) {
        waits.waitForRequest(*this);
        processPending(true);
    }
    if (isStreaming() && transport->unsentBytes() == 0 && streamEvents.drained) {
        // A copy: the writer may close the stream in here.
        const auto drained = streamEvents.drained;
        drained();
    }
}

void HttpConnection::transportClosed()
{
    close();
}

void HttpConnection::trackOutput(bool progressed)
{
    if (transport->unsentBytes() == 0)
        waits.outputSent(*this);
    else if (progressed || !isSending())
        waits.outputWaiting(*this);
}

void HttpConnection::updateReading()
{
    transport->setReading(!readingPaused && !outputBlocked);
}

void HttpConnection::processPending(bool mayRead)
{
    while (open && !handling && !outputBlocked) {
        const std::size_t size = static_cast<std::size_t>(pending.size());
        std::size_t used = 0;
        if (size > 0) {
            used = parser.feed(pending.constData(), size);
            pending.remove(0, static_cast<int>(used));
        } else {
            // One read per readiness: the poller comes back while more waits.
            if (!mayRead)
                return;
            mayRead = false;
            const qint64 got = transport->read(scratch, readBufferBytes);
            if (got <= 0) {
                if (got < 0)
                    close();
                return;
            }
            used = parser.feed(scratch, static_cast<std::size_t>(got));
            if (used < static_cast<std::size_t>(got))
                pending = QByteArray(scratch + used, static_cast<int>(got - static_cast<qint64>(used)));
        }
        if (readingPaused && pending.size() < readBufferBytes) {
            readingPaused = false;
            updateReading();
        }
        if (parser.takeContinueRequest()) {
            transport->write(continueLine, {});
            trackOutput(false);
        }
        if (parser.state() == HttpRequestParser::State::Failed) {
            answerFailure();
            return;
        }
        if (parser.state() == HttpRequestParser::State::RequestReady)
            dispatchReady();
        else
            noteProgress();
    }
}

void HttpConnection::noteProgress()
{
    switch (parser.progress()) {
    case HttpRequestParser::Progress::Nothing:
        break;
    case HttpRequestParser::Progress::Head:
        waits.headBegun(*this);
        break;
    case HttpRequestParser::Progress::Body:
        waits.headComplete(*this);
        break;
    }
}

void HttpConnection::holdWhileHandling()
{
    const qint64 room = readBufferBytes - pending.size();
    if (room <= 0) {
        readingPaused = true;
        updateReading();
        return;
    }
    const qint64 got = transport->read(scratch, room);
    if (got < 0)
        close();
    else if (got > 0)
        pending.append(scratch, static_cast<int>(got));
}

void HttpConnection::drain()
{
    const qint64 got = transport->read(scratch, readBufferBytes);
    if (got > 0)
        drainedBytes += got;
    if (got < 0 || drainedBytes > maxDrainBytes)
        close();
}

void HttpConnection::dispatchReady()
{
    HttpServerRequest request = parser.takeRequest();
    request.peerAddress = transport->peerAddress();
    request.peerPort = transport->peerPort();
    closeAfterAnswer = !request.keepAlive;
    announceKeepAlive = request.keepAlive && request.http10;
    headRequest = request.method == "HEAD";
    handling = true;
    waits.leave(*this);
    // An answer given inside the handler returns here; the loop above then
    // reads the next request, so pipelined requests do not nest.
    dispatching = true;
    if (host)
        host->dispatch(request,
            HttpResponder({ self, [this](const HttpServerResponse& response) { respond(response); },
                [this] { return isOpen(); },
                [this](const HttpServerResponse& head, HttpStream::Events events) {
                    return beginStream(head, std::move(events));
                } }));
    dispatching = false;
}

void HttpConnection::respond(const HttpServerResponse& response)
{
    if (!open || !handling)
        return;
    handling = false;
    if (host && !host->mayKeepAlive())
        closeAfterAnswer = true;
    transport->write(
        response.head(!closeAfterAnswer, announceKeepAlive), headRequest ? QByteArray() : response.body);
    trackOutput(false);
    if (closeAfterAnswer) {
        open = false;
        transport->end(HttpTransport::Ending::CloseWhenSent);
        return;
    }
    if (transport->unsentBytes() > maxUnsentBytes) {
        // Waiting for the client to read, not for its next request.
        outputBlocked = true;
        updateReading();
        return;
    }
    // While answers leave, the output time-out stands for the request's.
    if (transport->unsentBytes() == 0)
        waits.waitForRequest(*this);
    if (!dispatching)
        processPending(true);
}

HttpStream HttpConnection::beginStream(const HttpServerResponse& head, HttpStream::Events events)
{
    if (!open || !handling)
        return {};
    // The stream ends with its connection.
    closeAfterAnswer = true;
    transport->write(head.streamHead(), {});
    trackOutput(false);
    if (headRequest) {
        handling = false;
        open = false;
        transport->end(HttpTransport::Ending::CloseWhenSent);
        return {};
    }
    // Still handling: whatever the client sends now is held, not parsed.
    streaming = true;
    streamEvents = std::move(events);
    HttpStream::Sink& sink = *this;
    return HttpStream(self, &sink);
}

void HttpConnection::streamWrite(const QByteArray& head, const QByteArray& body)
{
    if (!isStreaming())
        return;
    transport->write(head, body);
    trackOutput(false);
}

void HttpConnection::answerFailure()
{
    const int status = parser.errorStatus();
    const HttpServerResponse answer = HttpServerResponse::error(status);
    transport->write(answer.head(false), answer.body);
    trackOutput(false);
    if (host)
        host->refused(status, parser.errorText(), transport->peerAddress());
    if (finished)
        return;
    open = false;
    pending.clear();
    if (status == 413) {
        draining = true;
        // The drain ends when the client stops, or at the idle time-out.
        waits.waitForRequest(*this);
        transport->end(HttpTransport::Ending::ShutdownWhenSent);
        return;
    }
    waits.leave(*this);
    transport->end(HttpTransport::Ending::CloseWhenSent);
}

void HttpConnection::abort()
{
    close();
}

void HttpConnection::detach()
{
    host = nullptr;
    close();
}

void HttpConnection::close()
{
    open = false;
    if (finished)
        return;
    finished = true;
    waits.remove(*this);
    transport->abort();
    if (streaming) {
        const auto gone = std::move(streamEvents.closed);
        streamEvents = {};
        if (gone)
            gone();
    }
    if (Host* told = host) {
        host = nullptr;
        told->closed(*this);
    }
}
