#include "platform/StationDoorbell.h"

#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray ringWord = QByteArrayLiteral("show\n");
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

QString StationDoorbell::socketPathFor(const QString& settingsFile)
{
    // The runtime folder is the user's own; without one, the temporary folder,
    // where the socket itself is still the user's alone.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(settingsFile).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return QDir(folder).filePath(
        QStringLiteral("zelvanor-%1.socket").arg(QString::fromLatin1(digest.toHex().left(16))));
}

bool StationDoorbell::listen()
{
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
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
    while (QLocalSocket* caller = server->nextPendingConnection()) {
        // Owned by the server until deleted here; a caller that says nothing
        // or something else is simply let go.
        connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
        connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
            if (caller->bytesAvailable() < ringWord.size())
                return;
            const bool ringing = caller->read(ringWord.size()) == ringWord;
            caller->disconnectFromServer();
            if (ringing)
                emit rung();
        });
    }
}

bool StationDoorbell::ring(const QString& settingsFile, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPathFor(settingsFile));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(ringWord);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The station hangs up once it has read the ring.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(timeoutMs);
}
