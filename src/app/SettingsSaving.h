// Keeps the settings file saved: once a save has failed (a full disk, a
// folder made read-only) the settings row of the health says so and the save
// is tried again on the scheduler until it lands. Main thread; owned by the
// composition root, after the settings store and the bus.
#pragma once

#include "platform/Scheduler.h"

#include <QObject>

#include <chrono>

class NotificationBus;
class SettingsStore;

class SettingsSaving : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryInterval { 30 };

    SettingsSaving(SettingsStore& settings, NotificationBus& bus, Scheduler& scheduler);
    ~SettingsSaving() override;

private:
    SettingsStore& settings;
    NotificationBus& bus;
    Scheduler& scheduler;
    Timer retry;

    void outcomeChanged();
};
