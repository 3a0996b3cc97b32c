// The station's presence on the desktop beyond its windows: the state it
// follows and the sleep inhibitor it holds while online. Main thread; owned
// by the Application, built once the controller exists.
#pragma once

#include <functional>
#include <memory>

class LogindInhibitor;
class SettingsStore;
class NotificationBus;
class SleepGuard;
class StationPresence;

class DesktopPresence {
public:
    DesktopPresence(SettingsStore& settings, NotificationBus& bus, std::function<bool()> broadcasting);
    ~DesktopPresence();

    StationPresence& presence() const { return *state; }

private:
    std::unique_ptr<StationPresence> state;
    std::unique_ptr<LogindInhibitor> inhibitor;
    std::unique_ptr<SleepGuard> sleepGuard;
};
