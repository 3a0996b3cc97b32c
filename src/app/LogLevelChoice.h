// Which lines the log writes: --log-level when it is given; else, for a
// station, its SETTS_LOG_LEVEL setting once the settings are open; else info
// for a station (a day of broadcasting stays small on a board's disk) and
// error for a set-up verb (which keeps the terminal for its own answer).
// Pure functions but for the warning about a setting that names no level.
#pragma once

#include "platform/Log.h"

#include <QString>

class SettingsStore;

namespace LogLevelChoice {
// Before any settings are read; `option` is --log-level's value (empty: not given).
Log::Flag atStart(const QString& option, bool setUpVerb);
// A station's level once `settings` are open.
Log::Flag forStation(const QString& option, const SettingsStore& settings);
} // namespace LogLevelChoice
