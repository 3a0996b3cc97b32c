/*
 * Performs one HTTP GET by hand over a TCP socket and reports a single answer. start() arms the
 * deadline and connects; once connected, the text prepared in the constructor is written, and
 * arriving bytes are gathered until parse() finds a whole answer. Completion, timeout, socket
 * error and disconnection all lead to finish(), where the first call wins and later ones return at
 * once. It parses what has arrived one last time before it calls back.
 */
#include "CommandRequest.h"

#include <QHostAddress>

namespace {
// Gathering ends at this size even if the answer is incomplete, and finish() then takes what is
// there as if the connection had closed.
constexpr int maxAnswerBytes = 64 * 1024;
constexpr int keptBodyBytes = 4096;
} // namespace

CommandRequest::CommandRequest(const QString& stationHost, quint16 stationPort, const QByteArray& target,
    const QByteArray& authorization, StationClient::Callback callback, QObject* parent)
    : QObject(parent)
    , host(stationHost)
    , port(stationPort)
    , done(std::move(callback))
{
    // An IPv6 literal needs brackets in the Host header, because a port follows: "::1" with port
    // 80 becomes "[::1]:80". The socket itself is given the bare host.
    QHostAddress address;
    const QString hostText = address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + host + QLatin1Char(']')
        : host;
    request = "GET " + target + " HTTP/1.1\r\nHost: " + hostText.toUtf8() + ':' + QByteArray::number(port)
        + "\r\nConnection: close\r\n";
    if (!authorization.isEmpty())
        request += "Authorization: " + authorization + "\r\n";
    request += "\r\n";
    deadline.setSingleShot(true);
    deadline.setInterval(StationClient::timeout);
    connect(&deadline, &QTimer::timeout, this, [this] {
        finish(connected ? QStringLiteral("no answer within %1 ms").arg(StationClient::timeout.count())
                         : QStringLiteral("no connection within %1 ms").arg(StationClient::timeout.count()));
    });
    connect(&socket, &QTcpSocket::connected, this, [this] {
        connected = true;
        socket.write(request);
    });
    connect(&socket, &QTcpSocket::readyRead, this, &CommandRequest::onReadyRead);
    connect(&socket, &QTcpSocket::disconnected, this,
        [this] { finish(QStringLiteral("the station closed the connection without an answer")); });
    connect(&socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close after the request went out ends as "disconnected" above.
        if (error != QAbstractSocket::RemoteHostClosedError)
            finish(socket.errorString());
    });
}

CommandRequest::~CommandRequest()
{
    // Signals are cut before the abort, since abort() can emit disconnected and would lead into
    // finish() during destruction.
    socket.disconnect(this);
    socket.abort();
}

void CommandRequest::start()
{
    deadline.start();
    socket.connectToHost(host, port);
}

void CommandRequest::onReadyRead()
{
    received += socket.read(maxAnswerBytes - received.size());
    StationClient::Answer answer;
    if (parse(&answer, false) || received.size() >= maxAnswerBytes)
        finish(QString());
}

bool CommandRequest::parse(StationClient::Answer* answer, bool closed) const
{
    const int headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int status = statusLine.value(1).toInt(&ok);
    if (!statusLine.value(0).startsWith("HTTP/1.") || !ok)
        return false;
    int length = -1;
    for (const QByteArray& line : lines.mid(1)) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toInt();
    }
    const QByteArray body = received.mid(headEnd + 4);
    // While the connection is open, only a Content-Length can prove the body whole; without one,
    // the close marks its end. With a length of 10 and 7 bytes here, this waits while open but
    // accepts the 7 once closed.
    if (!closed && (length < 0 || body.size() < length))
        return false;
    answer->arrived = true;
    answer->status = status;
    answer->body = (length >= 0 ? body.left(length) : body).left(keptBodyBytes);
    return true;
}

void CommandRequest::finish(const QString& error)
{
    if (finished)
        return;
    finished = true;
    deadline.stop();
    received += socket.readAll();
    StationClient::Answer answer;
    if (!parse(&answer, true)) {
        // The error is empty only when onReadyRead() called, so a parse that still fails means the
        // size limit was reached without a usable HTTP head.
        answer.error = error.isEmpty() ? QStringLiteral("the answer is not HTTP") : error;
        answer.unanswered = connected && received.isEmpty();
    }
    socket.disconnect(this);
    socket.abort();
    // The callback may be the last thing that runs before the client deletes us.
    const StationClient::Callback callback = std::move(done);
    // Deletion is deferred to the event loop because this often runs inside a signal of the
    // socket, which is a member.
    deleteLater();
    callback(answer);
}
