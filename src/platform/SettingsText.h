// A text setting looked up in the store again only once the store has
// changed, for paths that need it for every request or frame. Reads as
// SettingsStore::text() would at that moment. The owner's thread only.
#pragma once

#include <QString>

class SettingsStore;

class SettingsText {
public:
    SettingsText(const SettingsStore& store, QString key);

    QString value() const;

private:
    const SettingsStore& store;
    const QString key;
    mutable bool read = false;
    mutable quint64 readAt = 0;
    mutable QString cached;
};
