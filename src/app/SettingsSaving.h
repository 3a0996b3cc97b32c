// Keeps the settings file saved: once a save has failed (a full disk, a
// folder made read-only) the settings row of the health says so and the save
// is tried again on the scheduler until it lands. Main thread; owned by the
// composition root, after the settings store and the bus. At quit there is
// no later: the save is tried a few times at once, and what is lost is said.
#pragma once

#include "platform/Scheduler.h"

#include <QObject>

#include <chrono>
#include <functional>

class NotificationBus;
class SettingsStore;

class SettingsSaving : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryInterval { 30 };
    // At quit: this many tries after the first, this far apart, within the time a stop may take.
    static constexpr int quitRetries = 3;
    static constexpr std::chrono::milliseconds quitRetryWait { 100 };
    // Blocks for the given time; tests free the disk in it instead.
    using Wait = std::function<void(std::chrono::milliseconds)>;

    SettingsSaving(SettingsStore& settings, NotificationBus& bus, Scheduler& scheduler);
    ~SettingsSaving() override;

    // The last save of the run: true once it landed. A failure is logged and
    // tried again after each `wait`; the last failure says the changes are lost.
    bool saveAtQuit(const Wait& wait = sleepFor);
    static void sleepFor(std::chrono::milliseconds time);

private:
    SettingsStore& settings;
    NotificationBus& bus;
    Scheduler& scheduler;
    Timer retry;

    void outcomeChanged();
};
