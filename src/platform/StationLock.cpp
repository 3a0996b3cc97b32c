#include "platform/StationLock.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>

StationLock::StationLock(const QString& settingsFile)
    : lockPath(pathFor(settingsFile))
    , lock(lockPath)
{
    // Only a process that is gone (or whose id now runs another program)
    // leaves a stale lock: a station that runs for weeks keeps its lock.
    lock.setStaleLockTime(0);
}

QString StationLock::pathFor(const QString& settingsFile)
{
    return settingsFile + QStringLiteral(".running");
}

StationLock::Outcome StationLock::acquire()
{
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    if (lock.tryLock(0))
        return Outcome::Acquired;
    if (lock.error() != QLockFile::LockFailedError)
        return unavailable();
    QString hostName;
    QString application;
    if (lock.getLockInfo(&holderPid, &hostName, &application))
        return Outcome::HeldByAnother;
    // A lock is written whole right after it is made; one that cannot be
    // read back was cut short when its station was killed.
    lock.removeStaleLockFile();
    return lock.tryLock(0) ? Outcome::Acquired : unavailable();
}

StationLock::Outcome StationLock::unavailable() const
{
    Log::warning(
        QStringLiteral("StationLock: acquire: cannot lock %1; a second station on this settings file "
                       "would not be stopped")
            .arg(lockPath));
    return Outcome::Unavailable;
}
