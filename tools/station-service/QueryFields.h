// Reading the fields of request queries and URL-encoded forms, and writing a
// command message into a "/command.cgi" query. Pure functions, any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

using Fields = std::vector<std::pair<QString, QString>>;

namespace QueryFields {
// Percent escapes are read as UTF-8 when they form it, else as Latin-1 (the
// station writes some heartbeat fields that way). In forms "+" is a space.
Fields parse(const QByteArray& text, bool plusIsSpace);
QString decode(const QByteArray& text, bool plusIsSpace);
std::optional<QString> find(const Fields& fields, const QString& name);
QString value(const Fields& fields, const QString& name);
// Everything but ASCII letters, digits and "-._~" escaped; Latin-1 bytes when
// the text fits Latin-1 (the station decodes its commands that way), else UTF-8.
QByteArray encodeCommand(const QString& message);
} // namespace QueryFields
