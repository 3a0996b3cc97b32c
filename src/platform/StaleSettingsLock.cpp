#include "platform/StaleSettingsLock.h"

#include "platform/Log.h"

#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace {
bool processIsGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// Why the lock file at `path` is stale; empty when it is not.
QString staleReason(const QString& path)
{
    qint64 pid = 0;
    QString hostName;
    QString application;
    // QLockFile writes the process id, application and host in one go: a
    // file it cannot read back was cut short by the kill.
    if (!QLockFile(path).getLockInfo(&pid, &hostName, &application))
        return QStringLiteral("it is empty or unreadable");
    const bool thisMachine = hostName.isEmpty() || hostName == QSysInfo::machineHostName();
    if (thisMachine && processIsGone(pid))
        return QStringLiteral("process %1 no longer exists").arg(pid);
    return {};
}
} // namespace

QString StaleSettingsLock::pathFor(const QString& settingsFile)
{
    return settingsFile + QStringLiteral(".lock");
}

bool StaleSettingsLock::removeIfStale(const QString& settingsFile)
{
    const QString path = pathFor(settingsFile);
    if (!QFile::exists(path))
        return false;
    const QString reason = staleReason(path);
    if (reason.isEmpty())
        return false;
    if (!QFile::remove(path)) {
        Log::warning(
            QStringLiteral("StaleSettingsLock: removeIfStale: cannot remove %1 (%2)").arg(path, reason));
        return false;
    }
    Log::warning(QStringLiteral("StaleSettingsLock: removeIfStale: removed %1: %2").arg(path, reason));
    return true;
}
