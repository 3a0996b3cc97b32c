#include "platform/MediumDateTime.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

QString MediumDateTime::format(const QDateTime& when, const QString& localeName)
{
    const icu::Locale locale = localeName.isEmpty() ? icu::Locale::getDefault()
                                                    : icu::Locale(localeName.toLatin1().constData());
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale));
    if (!formatter)
        return QLocale().toString(when, QLocale::ShortFormat);
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(when.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
