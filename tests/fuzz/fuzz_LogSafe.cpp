// The text put into log lines from outside: any bytes, read as Latin-1 or as
// UTF-8, come out as one line of bounded length with no control character,
// and text that needs no escape and fits comes back unchanged.
#include "platform/LogSafe.h"

#include <cstddef>
#include <cstdint>

namespace {
// The cut mark holds at most a count of the characters left.
constexpr int markRoom = 40;

void check(const QString& outside, const QString& logged)
{
    if (logged.size() > LogSafe::maxLoggedChars + markRoom)
        __builtin_trap();
    for (const QChar c : logged) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            __builtin_trap();
    }
    bool plain = outside.size() <= LogSafe::maxLoggedChars;
    for (const QChar c : outside)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('\\');
    if (plain && logged != outside)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // With the size given: a NUL byte does not end the text.
    check(QString::fromLatin1(bytes.constData(), bytes.size()), LogSafe::text(bytes));
    const QString utf8 = QString::fromUtf8(bytes.constData(), bytes.size());
    check(utf8, LogSafe::text(utf8));
    return 0;
}
