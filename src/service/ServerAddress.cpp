#include "service/ServerAddress.h"

#include <QStringList>

namespace {
constexpr int longestName = 253;
constexpr int longestLabel = 63;
constexpr int highestPort = 65535;

bool isAsciiAlphanumeric(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isLabel(const QString& label)
{
    if (label.isEmpty() || label.size() > longestLabel || label.startsWith(QLatin1Char('-'))
        || label.endsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : label) {
        if (!isAsciiAlphanumeric(c) && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

bool isHostName(const QString& text)
{
    // One trailing dot names the root, as in a fully qualified name.
    const QString name = text.endsWith(QLatin1Char('.')) ? text.chopped(1) : text;
    if (name.isEmpty() || name.size() > longestName)
        return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (!isLabel(label))
            return false;
    }
    return true;
}

bool isBracketedIpv6(const QString& text)
{
    if (text.size() < 4 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return false;
    const QString inner = text.mid(1, text.size() - 2);
    if (inner.count(QLatin1Char(':')) < 2)
        return false;
    for (const QChar c : inner) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        if (!hex && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}
} // namespace

bool ServerAddress::isHost(const QString& text)
{
    return isHostName(text) || isBracketedIpv6(text);
}

bool ServerAddress::isPort(const QString& text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int port = text.toInt();
    return port >= 1 && port <= highestPort;
}
