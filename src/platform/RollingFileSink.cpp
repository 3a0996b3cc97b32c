#include "platform/RollingFileSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <optional>

namespace {
const QString prefix = QStringLiteral("Zelvanor-");
const QString suffix = QStringLiteral(".log");
const QString stampFormat = QStringLiteral("yyyyMMdd-HHmmss");

QString fileNameFor(std::chrono::system_clock::time_point start)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
    return prefix + QDateTime::fromSecsSinceEpoch(seconds).toString(stampFormat) + suffix;
}

std::optional<std::chrono::system_clock::time_point> startOf(const QString& fileName)
{
    const QString stamp = fileName.mid(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    const QDateTime start = QDateTime::fromString(stamp, stampFormat);
    if (!start.isValid())
        return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::seconds(start.toSecsSinceEpoch()));
}

// Oldest first: the stamps sort like the times they name.
QStringList logFilesIn(const QString& directory)
{
    return QDir(directory).entryList({ prefix + QLatin1Char('*') + suffix }, QDir::Files, QDir::Name);
}
} // namespace

RollingFileSink::RollingFileSink(
    const QString& directory, std::chrono::seconds period, int maxFiles, Clock clock)
    : directory(directory)
    , period(period)
    , maxFiles(maxFiles)
    , clock(std::move(clock))
{
    const auto now = this->clock();
    // A restart within the period goes on writing the newest file.
    const QStringList existing = logFilesIn(directory);
    if (!existing.isEmpty()) {
        const auto start = startOf(existing.last());
        if (start && *start <= now && now < *start + period) {
            openFileStartedAt(*start);
            return;
        }
    }
    openFileStartedAt(now);
}

QString RollingFileSink::currentFile() const
{
    return current;
}

void RollingFileSink::openFileStartedAt(std::chrono::system_clock::time_point start)
{
    current = QDir(directory).filePath(fileNameFor(start));
    file.open(current.toStdString());
    nextRoll = start + period;
    removeOldFiles();
}

void RollingFileSink::removeOldFiles()
{
    QStringList files = logFilesIn(directory);
    files.removeAll(QDir(directory).relativeFilePath(current));
    while (files.size() > maxFiles - 1)
        QFile::remove(QDir(directory).filePath(files.takeFirst()));
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& message)
{
    const auto now = clock();
    if (now >= nextRoll) {
        file.close();
        openFileStartedAt(now);
    }
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    file.write(formatted);
    // Queued lines reach the file as soon as the logging thread has them.
    file.flush();
}

void RollingFileSink::flush_()
{
    file.flush();
}
