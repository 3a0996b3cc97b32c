// Helpers for the query texts sent to the service's web host: escaping of
// values and masking of secrets in log lines. Pure functions, any thread.
#pragma once

#include <QString>

namespace QueryText {
// Percent-encodes a value as UTF-8; only ASCII letters, digits and "-._~"
// stay as they are, so a value can never add or change query fields.
QString encodeValue(const QString& value);
// The text with the value of query field `field` replaced by eight asterisks.
QString maskField(const QString& text, const QString& field);
// A query or address for a log line: each field's name and value made safe
// to log on its own, so one long value is cut without hiding the fields after it.
QString forLog(const QString& text);
} // namespace QueryText
