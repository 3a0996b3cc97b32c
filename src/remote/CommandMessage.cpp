/*
 * Turns a raw command text into values that can be acted on. parse splits the text into fields and
 * separately searches the whole of it for the known words, while the free functions read the
 * loosely typed values inside an argument: flags, a number and the settings list. Unreadable flags
 * and numbers come out as false or 0 rather than as an error.
 */
#include "remote/CommandMessage.h"

#include <limits>

namespace {
constexpr CommandWord wordsInOrder[] = { CommandWord::StartBroadcasting, CommandWord::StopBroadcasting,
    CommandWord::Quit, CommandWord::ChangeCamera, CommandWord::ChangeSettings };

// Past leading white space and an optional sign; `negative` tells which sign.
int skipSpaceAndSign(const QString& text, bool* negative = nullptr)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool minus = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        minus = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (negative)
        *negative = minus;
    return i;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

CommandMessage CommandMessage::parse(const QString& text)
{
    CommandMessage message;
    message.fields = text.split(QLatin1Char('|'));
    // The result follows wordsInOrder, not the text: a message naming stop before start still
    // yields start, then stop.
    for (CommandWord word : wordsInOrder) {
        if (text.contains(wordText(word), Qt::CaseSensitive))
            message.words.push_back(word);
    }
    return message;
}

QString CommandMessage::wordText(CommandWord word)
{
    switch (word) {
    case CommandWord::StartBroadcasting:
        return QStringLiteral("startbroadcasting");
    case CommandWord::StopBroadcasting:
        return QStringLiteral("stopbroadcasting");
    case CommandWord::Quit:
        return QStringLiteral("quitthebroadcasternowplease");
    case CommandWord::ChangeCamera:
        return QStringLiteral("changecamera");
    case CommandWord::ChangeSettings:
        return QStringLiteral("changesettings");
    }
    return {};
}

bool boolFromText(const QString& text)
{
    int i = skipSpaceAndSign(text);
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    // With sign and zeros skipped, "+007" is judged by its 7 and is true; "000" ran out above and
    // is false.
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
        || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

int intFromText(const QString& text)
{
    bool negative = false;
    int i = skipSpaceAndSign(text, &negative);
    long long value = 0;
    // One past the int maximum, 2147483648, is the magnitude of the lowest int, so "-99999999999"
    // ends exactly there, while a positive number is cut once more to 2147483647. Clamping inside
    // the loop keeps value from overflowing on long digit runs.
    constexpr long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; i < text.size() && isAsciiDigit(text.at(i)); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max()));
}

std::optional<CameraSettings> parseSettingsList(const QString& text)
{
    const QStringList items = text.split(QLatin1Char(';'));
    if (items.size() < 4)
        return std::nullopt;
    // Items past the fourth are ignored: "Porch;1;0;yes;x" gives Porch, true, false, true.
    return CameraSettings { items.at(0), boolFromText(items.at(1)), boolFromText(items.at(2)),
        boolFromText(items.at(3)) };
}
