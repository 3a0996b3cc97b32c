#include "platform/SettingsText.h"

#include "platform/SettingsStore.h"

SettingsText::SettingsText(const SettingsStore& settings, QString settingKey)
    : store(settings)
    , key(std::move(settingKey))
{
}

QString SettingsText::value() const
{
    // The revision is taken before the value: a change in between is seen as
    // a newer revision next time.
    const quint64 revision = store.revision();
    if (!read || readAt != revision) {
        cached = store.text(key);
        readAt = revision;
        read = true;
    }
    return cached;
}
