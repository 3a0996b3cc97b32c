// A boolean setting looked up in the store again only once the store has
// changed, for paths that need it for every request or frame. Reads as
// SettingsStore::boolValue() would at that moment. Any thread; owned by its reader.
#pragma once

#include <QString>

#include <atomic>

class SettingsStore;

class SettingsFlag {
public:
    SettingsFlag(const SettingsStore& store, QString key);

    bool value() const;

private:
    const SettingsStore& store;
    const QString key;
    // The store's revision when last read, shifted up by one bit, with the
    // value in the lowest bit; all ones before the first read.
    mutable std::atomic<quint64> cached { ~quint64(0) };
};
