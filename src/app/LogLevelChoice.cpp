#include "app/LogLevelChoice.h"

#include "platform/Keys.h"
#include "platform/LogSafe.h"
#include "platform/SettingsStore.h"

namespace {
constexpr Log::Flag stationDefault = Log::Flag::Info;
} // namespace

Log::Flag LogLevelChoice::atStart(const QString& option, bool setUpVerb)
{
    if (const auto named = Log::levelNamed(option))
        return *named;
    return setUpVerb ? Log::Flag::Error : stationDefault;
}

Log::Flag LogLevelChoice::forStation(const QString& option, const SettingsStore& settings)
{
    if (const auto named = Log::levelNamed(option))
        return *named;
    const QString setting = settings.text(QString::fromLatin1(Keys::SETTS_LOG_LEVEL)).trimmed();
    if (setting.isEmpty())
        return stationDefault;
    if (const auto named = Log::levelNamed(setting.toLower()))
        return *named;
    Log::warning(QStringLiteral("LogLevelChoice: forStation: %1=%2 is not one of debug, info, warning, "
                                "error; logging at info")
                     .arg(QLatin1String(Keys::SETTS_LOG_LEVEL), LogSafe::text(setting)));
    return stationDefault;
}
