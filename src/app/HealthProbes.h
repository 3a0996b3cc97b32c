// Posts the health facts that no subsystem posts by itself: whether the
// settings file can be written (a real write beside it), where an unusable
// one went, and where the password comes from. Main thread.
#pragma once

#include <QString>

class NotificationBus;
class SecretStore;
class SettingsStore;

namespace HealthProbes {
// `retrySeconds`: how often a failed save is tried again (0: it is not).
void postSettingsStatus(NotificationBus& bus, const SettingsStore& settings, int retrySeconds = 0);
// Reads the password's source once; a keyring read is bounded by the store's own time-out.
void postKeyringStatus(NotificationBus& bus, SecretStore& secrets, const QString& key);
// The same from what the settings store's own load of the secret found, with no second keyring read.
void postLoadedKeyringStatus(NotificationBus& bus, const SettingsStore& settings, const SecretStore& secrets);
} // namespace HealthProbes
