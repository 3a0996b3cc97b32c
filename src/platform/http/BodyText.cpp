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
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Finding a codec by name goes through the conversion library's alias tables,
// which cost more than decoding a short answer; every answer of a service
// names the same one. Codecs live as long as the program.
QTextCodec* codecNamed(const QByteArray& charset)
{
    thread_local QByteArray lastName;
    thread_local QTextCodec* lastCodec = nullptr;
    if (charset != lastName) {
        lastCodec = QTextCodec::codecForName(charset);
        lastName = charset;
    }
    return lastCodec;
}
} // namespace

QString BodyText::decode(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        if (QTextCodec* codec = codecNamed(charset))
            return codec->toUnicode(body);
    }
    return QString::fromLatin1(body);
}
