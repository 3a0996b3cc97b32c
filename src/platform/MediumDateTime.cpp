#include "platform/MediumDateTime.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace {
// Making a formatter loads the locale's patterns and symbols, many times the
// cost of formatting; the clock formats every second, so each thread keeps
// the last one it made.
struct CachedFormatter {
    QString localeName;
    std::unique_ptr<icu::DateFormat> formatter;
};

icu::DateFormat* formatterFor(const QString& localeName)
{
    thread_local CachedFormatter cached;
    if (!cached.formatter || cached.localeName != localeName) {
        const icu::Locale locale = localeName.isEmpty() ? icu::Locale::getDefault()
                                                        : icu::Locale(localeName.toLatin1().constData());
        cached.formatter.reset(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale));
        cached.localeName = localeName;
    }
    return cached.formatter.get();
}
} // namespace

QString MediumDateTime::format(const QDateTime& when, const QString& localeName)
{
    icu::DateFormat* formatter = formatterFor(localeName);
    if (!formatter)
        return QLocale().toString(when, QLocale::ShortFormat);
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(when.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
