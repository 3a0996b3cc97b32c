// The command message parser against arbitrary bytes: it must never crash,
// and the fields must always give back the text they came from.
#include "remote/CommandMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const CommandMessage message = CommandMessage::parse(text);
    check(message.fields.join(QLatin1Char('|')) == text);
    check(message.words.size() <= 5);
    for (std::size_t i = 1; i < message.words.size(); ++i)
        check(message.words[i - 1] < message.words[i]);
    for (CommandWord word : message.words)
        check(text.contains(CommandMessage::wordText(word)));
    for (const QString& field : message.fields) {
        boolFromText(field);
        intFromText(field);
    }
    if (const auto argument = message.argument()) {
        const auto settings = parseSettingsList(*argument);
        check(settings.has_value() == (argument->count(QLatin1Char(';')) >= 3));
        if (settings)
            check(argument->startsWith(settings->name));
    }
    return 0;
}
