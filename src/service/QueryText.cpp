/*
 * Escapes query values and masks the value of one query field in text meant for the logs.
 */
#include "service/QueryText.h"

#include <QRegularExpression>
#include <QUrl>

namespace QueryText {
QString encodeValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString maskField(const QString& text, const QString& field)
{
    // The name must follow the start, "?" or "&", so masking "pass" leaves "bypass=1" alone.
    const QRegularExpression pattern(
        QStringLiteral("(^|[?&])%1=[^&#]*").arg(QRegularExpression::escape(field)));
    QString masked = text;
    return masked.replace(pattern, QStringLiteral("\\1%1=********").arg(field));
}
} // namespace QueryText
