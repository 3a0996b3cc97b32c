// The logging facade: four flags, every flag passes. Lines go to the console
// and, once set up, to a rolling log file. Error lines are on their way out
// when the call returns; the others are queued, in order. Any thread.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace Log {
enum class Flag { Error, Warning, Info, Verbose };

struct FileOptions {
    std::chrono::seconds rollPeriod { 24 * 60 * 60 };
    int maxFiles = 3;
    // Decides when the file rolls; the wall clock unless a test moves it on.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// Adds the file logger in `logDirectory` (console only when empty). A
// directory or file that cannot be created leaves the console alone, with one
// warning. Lines logged before the first set-up are copied into the file,
// those of the level set by then (even when the level was less detailed before).
void setUp(const QString& logDirectory, const FileOptions& options = {});
// The file being written; empty when there is none.
QString currentFile();
// Writes out every queued line; later lines are written synchronously.
void shutDown();

void write(Flag flag, const QString& message);
inline void error(const QString& message)
{
    write(Flag::Error, message);
}
inline void warning(const QString& message)
{
    write(Flag::Warning, message);
}
inline void info(const QString& message)
{
    write(Flag::Info, message);
}
inline void verbose(const QString& message)
{
    write(Flag::Verbose, message);
}

// Lines less important than the flag given are not written (default: all
// are). The levels by their command-line names: debug, info, warning, error.
void setLevel(Flag mostDetailedWritten);
std::optional<Flag> levelNamed(const QString& name);

// Qt's own messages (a platform plugin's warnings, say) become debug lines of
// this log, a fatal one an error line, instead of raw text on the terminal.
// Gives the handler it replaced.
QtMessageHandler captureQtMessages();

// Tests observe the lines that were logged.
using Sink = void (*)(Flag flag, const QString& message, void* context);
void setTestSink(Sink sink, void* context);
} // namespace Log
