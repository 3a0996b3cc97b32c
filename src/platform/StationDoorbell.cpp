/*
 * Both ends of a one-line request exchange over a local socket whose path derives from the
 * settings file. The listening side accepts callers, waits for a whole line, matches it against
 * the known requests, writes what the matching callback returns and hangs up. The calling side is
 * static and blocks: it sends a line and takes the hang-up as the end of the answer, since no
 * length is sent. Callbacks run while a request is being handled, so they delay its answer.
 */
#include "platform/StationDoorbell.h"

#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
// The line end belongs to each constant because readLine() keeps it: "show" with a carriage return
// before the line end matches nothing.
const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray healthRequest = QByteArrayLiteral("health\n");
const QByteArray pauseRequestLine = QByteArrayLiteral("pause\n");
const QByteArray resumeRequestLine = QByteArrayLiteral("resume\n");
// No request is longer; a caller that sends more without a line end is let go.
constexpr qint64 maxRequestBytes = 16;
// Between tries to reach a station that does not listen yet.
constexpr unsigned long connectRetryMs = 100;

// Connects, trying again until `deadline` while nobody listens yet.
bool connectBefore(QLocalSocket& socket, const QString& path, const QDeadlineTimer& deadline)
{
    // The deadline is checked only after a try, so even a timeout of 0 gets one attempt.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            return true;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        // Sleeps no longer than what is left: with 30 ms remaining it waits 30, not 100, then
        // tries once more.
        QThread::msleep(
            qMin<unsigned long>(connectRetryMs, ulong(qMax<qint64>(1, deadline.remainingTime()))));
    }
}
} // namespace

StationDoorbell::StationDoorbell(const QString& settingsFile, QObject* parent)
    : QObject(parent)
    , socketPath(socketPathFor(settingsFile))
{
}

StationDoorbell::~StationDoorbell()
{
    if (server)
        server->close();
}

void StationDoorbell::setHealthReport(HealthReport report)
{
    healthReport = std::move(report);
}

void StationDoorbell::setPauseRequest(PauseRequest request)
{
    pauseRequest = std::move(request);
}

QString StationDoorbell::socketPathFor(const QString& settingsFile)
{
    // The runtime folder is the user's own; without one, the temporary folder,
    // where the socket itself is still the user's alone.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Hashing the absolute path gives a relative and an absolute spelling of one file the same
    // socket; symbolic links are not resolved. The 16 hex digits keep the name's length
    // independent of the path's. Caller and station must compute this alike to meet.
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(settingsFile).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return QDir(folder).filePath(
        QStringLiteral("zelvanor-%1.socket").arg(QString::fromLatin1(digest.toHex().left(16))));
}

bool StationDoorbell::listen()
{
    server = std::make_unique<QLocalServer>();
    // Takes effect only when set before listen().
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file outlives a killed process on Unix and would make listen() fail. The removal
    // does not check for a live listener, hence the need for the station lock.
    QLocalServer::removeServer(socketPath);
    if (!server->listen(socketPath)) {
        Log::warning(
            QStringLiteral("StationDoorbell: listen: %1 - %2").arg(socketPath, server->errorString()));
        server.reset();
        return false;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &StationDoorbell::answer);
    return true;
}

void StationDoorbell::answer()
{
    // One signal can stand for several waiting callers, so the queue is emptied.
    while (QLocalSocket* caller = server->nextPendingConnection()) {
        // Owned by the server until deleted here.
        connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
        connect(caller, &QLocalSocket::readyRead, this, [this, caller] { readRequest(caller); });
    }
}

void StationDoorbell::readRequest(QLocalSocket* caller)
{
    // A request may arrive in pieces: "pau" stays buffered until a later readyRead brings the
    // rest.
    if (!caller->canReadLine()) {
        if (caller->bytesAvailable() > maxRequestBytes)
            caller->disconnectFromServer();
        return;
    }
    const QByteArray request = caller->readLine(maxRequestBytes + 1);
    // The caller's reading ends with the hang-up; unsent answer bytes go out first.
    if (request == healthRequest && healthReport)
        caller->write(healthReport().toUtf8());
    else if ((request == pauseRequestLine || request == resumeRequestLine) && pauseRequest)
        caller->write(pauseRequest(request == pauseRequestLine).toUtf8());
    caller->disconnectFromServer();
    // Emitted after the hang-up, so a slow slot does not keep the ringing start waiting.
    if (request == showRequest)
        emit rung();
}

bool StationDoorbell::ring(const QString& settingsFile, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPathFor(settingsFile));
    // Each of the three waits gets the full timeout: with 500 ms a ring can take up to 1500.
    // Unlike ask(), it tries to connect only once.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(showRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The station hangs up once it has read the ring.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(timeoutMs);
}

StationDoorbell::HealthAnswer StationDoorbell::askHealth(const QString& settingsFile, int timeoutMs)
{
    return ask(settingsFile, healthRequest, timeoutMs);
}

StationDoorbell::HealthAnswer StationDoorbell::askPause(
    const QString& settingsFile, bool pause, int timeoutMs)
{
    return ask(settingsFile, pause ? pauseRequestLine : resumeRequestLine, timeoutMs);
}

StationDoorbell::HealthAnswer StationDoorbell::ask(
    const QString& settingsFile, const QByteArray& request, int timeoutMs)
{
    // One deadline covers connecting and reading: of 2000 ms, a connection made after 1500 leaves
    // 500 for the answer.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    if (!connectBefore(socket, socketPathFor(settingsFile), deadline))
        return { std::nullopt, QStringLiteral("it does not answer on %1").arg(socketPathFor(settingsFile)) };
    socket.write(request);
    QByteArray reply;
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        // Reads at most one byte past the limit, enough to tell 65536 bytes, accepted, from 65537,
        // refused.
        reply += socket.read(maxReportBytes + 1 - reply.size());
        if (reply.size() > maxReportBytes)
            return { std::nullopt, QStringLiteral("its report is longer than %1 bytes").arg(maxReportBytes) };
    }
    // The station may have answered and hung up before the loop first ran; those bytes are still
    // buffered.
    reply += socket.read(maxReportBytes + 1 - reply.size());
    // Still connected means the deadline passed, so a partial answer is dropped.
    if (socket.state() == QLocalSocket::ConnectedState)
        return { std::nullopt, QStringLiteral("it did not answer within %1 ms").arg(timeoutMs) };
    if (reply.size() > maxReportBytes)
        return { std::nullopt, QStringLiteral("its report is longer than %1 bytes").arg(maxReportBytes) };
    if (reply.isEmpty())
        return { std::nullopt, QStringLiteral("it gave no report") };
    return { QString::fromUtf8(reply), {} };
}
