/*
 * Looks for the first charset parameter after the media type and decodes the body with Qt's codec
 * of that name; a missing or empty charset, or one Qt has no codec for, gives Latin-1.
 */
#include "platform/http/BodyText.h"

#include <QList>
#include <QTextCodec>

namespace {
QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> parameters = contentType.split(';');
    for (int i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters.at(i).trimmed();
        const int equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        // The size check keeps a lone quote, which both starts and ends with one, from being
        // unwrapped.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}
} // namespace

QString BodyText::decode(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        if (QTextCodec* codec = QTextCodec::codecForName(charset))
            return codec->toUnicode(body);
    }
    return QString::fromLatin1(body);
}
