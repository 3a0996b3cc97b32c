// One station per settings file: a lock file beside it, "<settings
// file>.running" (".lock" is QSettings' own). Held from start to exit; a lock
// left by a station that was killed is taken over. Needs the QApplication (the
// lock names the program). Main thread; owned by main().
#pragma once

#include <QLockFile>
#include <QString>

class StationLock {
public:
    enum class Outcome {
        Acquired,
        // Another station holds it; holder() names its process id.
        HeldByAnother,
        // No lock could be made (a folder that cannot be written, say); logged,
        // and the station runs without one.
        Unavailable,
    };

    explicit StationLock(const QString& settingsFile);
    // Releases the lock (removes the file) when it was acquired.
    ~StationLock() = default;

    Outcome acquire();
    qint64 holder() const { return holderPid; }
    QString path() const { return lockPath; }

    static QString pathFor(const QString& settingsFile);

private:
    const QString lockPath;
    QLockFile lock;
    qint64 holderPid = 0;

    Outcome unavailable() const;
};
