#include "platform/http/HttpConnection.h"

#include "platform/http/HttpResponder.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace {
// Unread bytes wait in the kernel beyond this, so a client that sends faster
// than it is served is slowed down instead of filling memory.
constexpr qint64 readBufferBytes = 64 * 1024;
// After refusing a body, what the client still sends is read and dropped (up
// to this much), so that it sees the answer instead of a reset connection.
constexpr qint64 maxDrainBytes = 16 * 1024 * 1024;
} // namespace

HttpConnection::HttpConnection(QTcpSocket* clientSocket, HttpRequestParser::Limits limits,
    std::chrono::milliseconds idleTimeout, Dispatch dispatchRequest, QObject* parent)
    : QObject(parent)
    , socket(clientSocket)
    , parser(limits)
    , dispatch(std::move(dispatchRequest))
{
    socket->setParent(this);
    socket->setReadBufferSize(readBufferBytes);
    idleTimer.setSingleShot(true);
    idleTimer.setInterval(idleTimeout);
    connect(&idleTimer, &QTimer::timeout, this, &HttpConnection::close);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::close);
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::halfCloseWhenWritten);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::begin()
{
    // The whole request must arrive within the time-out, however slowly it
    // trickles in; partial bytes do not restart the clock.
    idleTimer.start();
    readAvailable();
}

void HttpConnection::readAvailable()
{
    if (draining) {
        drainedBytes += socket->readAll().size();
        if (drainedBytes > maxDrainBytes)
            close();
        return;
    }
    if (open && !handling && !dispatching)
        processPending();
}

void HttpConnection::processPending()
{
    while (open && !handling) {
        if (pending.isEmpty()) {
            pending = socket->readAll();
            if (pending.isEmpty())
                return;
        }
        const std::size_t used = parser.feed(pending.constData(), static_cast<std::size_t>(pending.size()));
        pending.remove(0, static_cast<int>(used));
        if (parser.takeContinueRequest())
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (parser.state() == HttpRequestParser::State::Failed) {
            answerFailure();
            return;
        }
        if (parser.state() == HttpRequestParser::State::RequestReady)
            dispatchReady();
    }
}

void HttpConnection::dispatchReady()
{
    HttpServerRequest request = parser.takeRequest();
    request.peerAddress = socket->peerAddress();
    request.peerPort = socket->peerPort();
    closeAfterAnswer = !request.keepAlive;
    announceKeepAlive = request.keepAlive && request.http10;
    headRequest = request.method == "HEAD";
    handling = true;
    idleTimer.stop();
    // An answer given inside the handler returns here; the loop above then
    // reads the next request, so pipelined requests do not nest.
    dispatching = true;
    dispatch(request,
        HttpResponder({ this, [this](const HttpServerResponse& response) { respond(response); },
            [this] { return isOpen(); } }));
    dispatching = false;
}

void HttpConnection::respond(const HttpServerResponse& response)
{
    if (!open || !handling)
        return;
    handling = false;
    socket->write(response.serialize(!closeAfterAnswer, headRequest, announceKeepAlive));
    if (closeAfterAnswer) {
        open = false;
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            close();
        return;
    }
    idleTimer.start();
    if (!dispatching)
        processPending();
}

void HttpConnection::answerFailure()
{
    const int status = parser.errorStatus();
    socket->write(HttpServerResponse::error(status).serialize(false, false));
    emit refused(status, parser.errorText());
    open = false;
    pending.clear();
    if (status == 413) {
        draining = true;
        idleTimer.start();
        halfCloseWhenWritten();
        return;
    }
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        close();
}

void HttpConnection::halfCloseWhenWritten()
{
    // Tell the client that the answer is complete while still reading what it sends.
    if (draining && !finished && socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0)
        ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
}

void HttpConnection::abort()
{
    open = false;
    close();
}

void HttpConnection::close()
{
    open = false;
    idleTimer.stop();
    if (finished)
        return;
    finished = true;
    socket->abort();
    emit closed();
}
