// The archived frames of every station, as JPEG files in one folder per
// station folder id, at most 288 each (the oldest go first). Main thread;
// owned by StationService.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class ArchiveStore {
public:
    static constexpr int maxFrames = 288;

    explicit ArchiveStore(QString rootDirectory);

    bool add(const QString& folder, const QByteArray& jpeg, QString* error);
    int count(const QString& folder) const;
    void clean(const QString& folder);
    // Frame names, oldest first.
    QStringList frames(const QString& folder) const;
    // The frame's bytes, empty when there is no such frame.
    QByteArray frame(const QString& folder, const QString& name) const;
    QByteArray latest(const QString& folder) const;
    QDateTime latestTime(const QString& folder) const;

private:
    QString root;
    qint64 lastStamp = 0;

    QString folderPath(const QString& folder) const;
};
