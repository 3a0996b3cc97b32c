#include "platform/SettingsFlag.h"

#include "platform/SettingsStore.h"

SettingsFlag::SettingsFlag(const SettingsStore& settings, QString settingKey)
    : store(settings)
    , key(std::move(settingKey))
{
}

bool SettingsFlag::value() const
{
    // The revision is taken before the value: a change in between is seen as
    // a newer revision next time.
    const quint64 revision = store.revision();
    const quint64 seen = cached.load(std::memory_order_acquire);
    if (seen != ~quint64(0) && (seen >> 1) == revision)
        return (seen & 1) != 0;
    const bool fresh = store.boolValue(key);
    cached.store((revision << 1) | (fresh ? 1 : 0), std::memory_order_release);
    return fresh;
}
