// The text of an HTTP body: decoded in the charset its Content-Type names,
// else read as ISO Latin-1. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace BodyText {
QString decode(const QByteArray& body, const QByteArray& contentType);
}
