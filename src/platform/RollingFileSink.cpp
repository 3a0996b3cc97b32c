/*
 * Appends formatted log lines to a file named after its start time and moves to a new file once
 * the period is over. After construction sink_it_() drives the work: it rolls or reopens the file,
 * writes the note about lost lines if one is due, then the line itself. The file names carry the
 * state from one run to the next, as the constructor reads the newest stamp to decide whether to
 * resume.
 */
#include "platform/RollingFileSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString prefix = QStringLiteral("Zelvanor-");
const QString suffix = QStringLiteral(".log");
const QString stampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// The stamp is local time in whole seconds, and startOf() reads it back the same way, so fractions
// of a second are lost.
QString fileNameFor(std::chrono::system_clock::time_point start)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
    return prefix + QDateTime::fromSecsSinceEpoch(seconds).toString(stampFormat) + suffix;
}

// Empty when the middle of the name is not a stamp; the wildcard in logFilesIn() lets such names
// through.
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
    std::optional<std::chrono::system_clock::time_point> start;
    if (!existing.isEmpty())
        start = startOf(existing.last());
    // With a period of one hour, a file started at 08:00 is resumed at 08:40 and still rolls at
    // 09:00. A start later than now, as after the clock was set back, is not resumed.
    const bool resume = start && *start <= now && now < *start + period;
    if (!openFileStartedAt(resume ? *start : now))
        spdlog::throw_spdlog_ex("Failed opening file " + current.toStdString() + " for writing", lastError);
}

RollingFileSink::~RollingFileSink()
{
    closeFile();
}

QString RollingFileSink::currentFile() const
{
    return current;
}

bool RollingFileSink::openFileStartedAt(std::chrono::system_clock::time_point start)
{
    current = QDir(directory).filePath(fileNameFor(start));
    nextRoll = start + period;
    fd = ::open(QFile::encodeName(current).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    lastError = errno;
    removeOldFiles();
    return fd >= 0;
}

void RollingFileSink::closeFile()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void RollingFileSink::removeOldFiles()
{
    QStringList files = logFilesIn(directory);
    // The current file is left out of the list and accounts for the one in maxFiles - 1: with
    // maxFiles 5, the oldest go until four others remain.
    files.removeAll(QDir(directory).relativeFilePath(current));
    while (files.size() > maxFiles - 1)
        QFile::remove(QDir(directory).filePath(files.takeFirst()));
}

// All of `line` or nothing: a line cut short by the failure is taken back out.
bool RollingFileSink::writeWhole(const spdlog::memory_buf_t& line)
{
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = ::write(fd, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            lastError = written < 0 ? errno : ENOSPC;
            // The part that went out was appended at the end: take it back.
            struct stat info = {};
            // With 60 of 100 bytes out, the file shrinks by 60 and ends after the previous line
            // again.
            if (done > 0 && ::fstat(fd, &info) == 0) {
                [[maybe_unused]] const int truncated = ::ftruncate(fd, info.st_size - off_t(done));
            }
            return false;
        }
        done += std::size_t(written);
    }
    return true;
}

bool RollingFileSink::writeLostLinesNote(const spdlog::details::log_msg& message)
{
    const std::string text = "Log: write: " + std::to_string(lostLines)
        + (lostLines == 1 ? " line" : " lines")
        + " could not be written to this file (the disk was full or failing)";
    spdlog::details::log_msg note(message.logger_name, spdlog::level::warn, text);
    spdlog::memory_buf_t formatted;
    formatter_->format(note, formatted);
    return writeWhole(formatted);
}

void RollingFileSink::reportFailure() const
{
    // Not through the logger: this runs inside it, on its thread.
    std::fprintf(stderr,
        "zelvanor: cannot write the log file %s (%s): lines are lost until it can be written again\n",
        QFile::encodeName(current).constData(), std::strerror(lastError));
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& message)
{
    const auto now = clock();
    if (now >= nextRoll || fd < 0) {
        // A file that could not be opened is tried again with every line.
        closeFile();
        // A retry within the period passes the start that nextRoll was derived from, so it opens
        // the same file name and keeps the roll time.
        openFileStartedAt(now >= nextRoll ? now : nextRoll - period);
    }
    // After three lost lines the next one first writes a note saying 3; if that fails too, this
    // line is counted as the fourth and not tried.
    if (lostLines > 0 && !writeLostLinesNote(message)) {
        ++lostLines;
        return;
    }
    lostLines = 0;
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    if (writeWhole(formatted)) {
        failing = false;
        return;
    }
    ++lostLines;
    if (!failing)
        reportFailure();
    failing = true;
}
