// The logging facade: four flags, every flag passes. Error lines are written
// synchronously; the others are queued, in order. Any thread.
#pragma once

#include <QString>

namespace Log {
enum class Flag { Error, Warning, Info, Verbose };

// Console logging only until a directory is given; a directory that cannot
// be created leaves console logging alone, with one warning.
void setUp(const QString& logDirectory);
void shutDown();

void write(Flag flag, const QString& message);
inline void error(const QString& message) { write(Flag::Error, message); }
inline void warning(const QString& message) { write(Flag::Warning, message); }
inline void info(const QString& message) { write(Flag::Info, message); }
inline void verbose(const QString& message) { write(Flag::Verbose, message); }

// Tests observe the lines that were logged.
using Sink = void (*)(Flag flag, const QString& message, void* context);
void setTestSink(Sink sink, void* context);
} // namespace Log
