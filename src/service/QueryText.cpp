#include "service/QueryText.h"

#include "platform/LogSafe.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace QueryText {
QString encodeValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString maskField(const QString& text, const QString& field)
{
    const QRegularExpression pattern(
        QStringLiteral("(^|[?&])%1=[^&#]*").arg(QRegularExpression::escape(field)));
    QString masked = text;
    return masked.replace(pattern, QStringLiteral("\\1%1=********").arg(field));
}

QString forLog(const QString& text)
{
    QStringList fields;
    for (const QString& field : text.split(QLatin1Char('&'))) {
        const int equals = field.indexOf(QLatin1Char('='));
        fields << (equals < 0 ? LogSafe::text(field)
                              : LogSafe::text(field.left(equals)) + QLatin1Char('=')
                    + LogSafe::text(field.mid(equals + 1)));
    }
    return fields.join(QLatin1Char('&'));
}
} // namespace QueryText
