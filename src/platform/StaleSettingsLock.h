// QSettings guards each save with its own lock file, "<settings file>.lock".
// One left empty by a kill while it was written is taken over by QSettings only
// once it is half a minute old, and the save waits that long. Called at start,
// before the settings store opens the file; main thread.
#pragma once

#include <QString>

namespace StaleSettingsLock {
// "<settings file>.lock".
QString pathFor(const QString& settingsFile);
// Removes that lock file when it is empty or unreadable, or names a process
// of this machine that no longer exists; true when it removed one.
bool removeIfStale(const QString& settingsFile);
} // namespace StaleSettingsLock
