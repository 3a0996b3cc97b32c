#include "platform/LogSafe.h"

#include <algorithm>
#include <utility>

namespace {
// Characters that move the text of a log viewer: embeddings, overrides and
// isolates of bidirectional text, and the marks that order it.
bool changesDirection(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

QString escapeOf(QChar c)
{
    switch (c.unicode()) {
    case '\\':
        return QStringLiteral("\\\\");
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    const QChar::Category category = c.category();
    const bool unsafe = category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph || category == QChar::Other_Surrogate
        || changesDirection(c.unicode());
    if (!unsafe)
        return QString(c);
    if (c.unicode() < 0x100)
        return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

// The escaped front of `outside` that fits maxLoggedChars; `taken` says how
// many of its characters that covers.
QString escapedFront(const QString& outside, int& taken)
{
    QString safe;
    safe.reserve(std::min(outside.size(), LogSafe::maxLoggedChars));
    taken = 0;
    while (taken < outside.size()) {
        // A surrogate pair is one character: it is kept or cut whole.
        const bool pair = outside.at(taken).isHighSurrogate() && taken + 1 < outside.size()
            && outside.at(taken + 1).isLowSurrogate();
        const QString piece = pair ? outside.mid(taken, 2) : escapeOf(outside.at(taken));
        if (safe.size() + piece.size() > LogSafe::maxLoggedChars)
            break;
        safe += piece;
        taken += pair ? 2 : 1;
    }
    return safe;
}

QString withCutMark(QString safe, qint64 left)
{
    if (left > 0)
        safe += QStringLiteral("...[%1 more characters]").arg(left);
    return safe;
}
} // namespace

QString LogSafe::text(const QString& outside)
{
    int taken = 0;
    QString safe = escapedFront(outside, taken);
    return withCutMark(std::move(safe), outside.size() - taken);
}

QString LogSafe::text(const QByteArray& outside)
{
    // Every character takes at least one place, so no more bytes than places
    // are converted: a huge target costs no more than a short one.
    const int converted = std::min(outside.size(), maxLoggedChars);
    int taken = 0;
    QString safe = escapedFront(QString::fromLatin1(outside.constData(), converted), taken);
    return withCutMark(std::move(safe), outside.size() - taken);
}
