/*
 * Splits query or form text into an ordered list of decoded name and value pairs, looks fields up
 * in it, and encodes outgoing command text. Order and duplicates are kept in the list.
 */
#include "QueryFields.h"

#include <QList>
#include <QTextCodec>

namespace QueryFields {

QString decode(const QByteArray& text, bool plusIsSpace)
{
    QByteArray raw = text;
    if (plusIsSpace)
        raw.replace('+', ' ');
    // Plus signs are replaced before the escapes are decoded, so an escaped plus survives:
    // "a+b%2Bc" becomes "a b+c" in a form.
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    QTextCodec::ConverterState state;
    const QString utf8
        = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // The remaining count catches a sequence cut off at the end: "%E9" alone is incomplete UTF-8
    // and is read as Latin-1.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    return QString::fromLatin1(bytes);
}

Fields parse(const QByteArray& text, bool plusIsSpace)
{
    Fields fields;
    for (const QByteArray& piece : text.split('&')) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" separates, so "a=b=c" gives "a" and "b=c". Decoding comes after the
        // splitting, so an escaped "&" or "=" stays inside its field.
        const int equals = piece.indexOf('=');
        const QByteArray name = equals < 0 ? piece : piece.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : piece.mid(equals + 1);
        fields.emplace_back(decode(name, plusIsSpace), decode(value, plusIsSpace));
    }
    return fields;
}

std::optional<QString> find(const Fields& fields, const QString& name)
{
    // The first of several fields with the same name wins.
    for (const auto& field : fields) {
        if (field.first == name)
            return field.second;
    }
    return std::nullopt;
}

// A missing field and an empty one look the same here; find() tells them apart.
QString value(const Fields& fields, const QString& name)
{
    return find(fields, name).value_or(QString());
}

QByteArray encodeCommand(const QString& message)
{
    // One character above 0xff switches the whole message to UTF-8: "é" is sent as "%E9", but "é€"
    // as "%C3%A9%E2%82%AC".
    bool latin1 = true;
    for (const QChar character : message)
        latin1 = latin1 && character.unicode() <= 0xff;
    return (latin1 ? message.toLatin1() : message.toUtf8()).toPercentEncoding();
}

} // namespace QueryFields
