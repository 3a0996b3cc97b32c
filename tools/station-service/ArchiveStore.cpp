/*
 * Stores each frame as a file named after its time stamp and removes the oldest once a folder
 * holds more than maxFrames. The stamps have a fixed width, so sorting by name sorts by age;
 * add(), latest() and latestTime() all rely on this through frames().
 */
#include "ArchiveStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
// Folder ids and frame names are ours, but they arrive in requests: only
// these shapes ever become a path.
bool isSafeName(const QString& name)
{
    // No slash is admitted, and no dot but that of a closing ".jpg", so "../x" does not match.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}(\\.jpg)?$"));
    return pattern.match(name).hasMatch();
}
} // namespace

ArchiveStore::ArchiveStore(QString rootDirectory)
    : root(std::move(rootDirectory))
{
}

QString ArchiveStore::folderPath(const QString& folder) const
{
    return QDir(root).filePath(folder);
}

bool ArchiveStore::add(const QString& folder, const QByteArray& jpeg, QString* error)
{
    if (!isSafeName(folder) || !QDir().mkpath(folderPath(folder))) {
        *error = QStringLiteral("cannot create the archive folder");
        return false;
    }
    // Names sort by time; two frames in one millisecond still get two names.
    lastStamp = qMax(lastStamp + 1, QDateTime::currentMSecsSinceEpoch());
    // Padding to 15 digits turns 1700000000000 into "001700000000000.jpg".
    QSaveFile file(
        QDir(folderPath(folder)).filePath(QStringLiteral("%1.jpg").arg(lastStamp, 15, 10, QLatin1Char('0'))));
    // A short write counts as a failure, and without commit() no partial frame appears under the
    // final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    // The new frame is already in this list: with 288 kept before, it holds 289 names and the
    // first one goes. takeFirst() shortens the list even if a removal fails, so the loop ends.
    QStringList names = frames(folder);
    while (names.size() > maxFrames)
        QFile::remove(QDir(folderPath(folder)).filePath(names.takeFirst()));
    return true;
}

QStringList ArchiveStore::frames(const QString& folder) const
{
    if (!isSafeName(folder))
        return {};
    return QDir(folderPath(folder)).entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name);
}

int ArchiveStore::count(const QString& folder) const
{
    return frames(folder).size();
}

void ArchiveStore::clean(const QString& folder)
{
    for (const QString& name : frames(folder))
        QFile::remove(QDir(folderPath(folder)).filePath(name));
}

QByteArray ArchiveStore::frame(const QString& folder, const QString& name) const
{
    // isSafeName() also accepts names without an extension, so the ending is tested separately.
    if (!isSafeName(folder) || !isSafeName(name) || !name.endsWith(QLatin1String(".jpg")))
        return {};
    QFile file(QDir(folderPath(folder)).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ArchiveStore::latest(const QString& folder) const
{
    const QStringList names = frames(folder);
    return names.isEmpty() ? QByteArray() : frame(folder, names.last());
}

QDateTime ArchiveStore::latestTime(const QString& folder) const
{
    const QStringList names = frames(folder);
    if (names.isEmpty())
        return {};
    // This is the file's modification time, not the stamp in its name.
    return QFileInfo(QDir(folderPath(folder)).filePath(names.last())).lastModified();
}
