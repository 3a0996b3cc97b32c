// Makes a piece of outside text (a request target, a message, a reply, a
// name) safe to put into a log line: control characters are escaped so that
// it cannot start a forged line or hide what follows, and it is cut to a
// bounded length. Pure functions, any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace LogSafe {
// Characters of the escaped text kept before the cut mark.
constexpr int maxLoggedChars = 256;

// Backslash, control and line- or direction-changing characters become
// escapes ("\n", "\x00", "\u2028"); beyond maxLoggedChars the text ends in
// "...[N more characters]", N counted in the original.
QString text(const QString& outside);
// Bytes as they came (a request target), read as Latin-1 so every byte shows.
QString text(const QByteArray& outside);
} // namespace LogSafe
