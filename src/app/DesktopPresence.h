// The station's presence on the desktop beyond its windows: the state it
// follows, the sleep inhibitor it holds while online and the desktop
// notifications of an outage. Main thread; owned by the Application, built
// once the controller exists.
#pragma once

#include <functional>
#include <memory>

class AppWindows;
class FreedesktopNotifications;
class LogindInhibitor;
class OutageNotices;
class SleepGuard;
class StationPresence;
struct Platform;

class DesktopPresence {
public:
    // `paused`: the pause switch's state now; its changes come on the bus.
    DesktopPresence(
        const Platform& platform, const AppWindows& windows, std::function<bool()> broadcasting, bool paused);
    ~DesktopPresence();

    StationPresence& presence() const { return *state; }

private:
    std::unique_ptr<StationPresence> state;
    std::unique_ptr<LogindInhibitor> inhibitor;
    std::unique_ptr<SleepGuard> sleepGuard;
    std::unique_ptr<FreedesktopNotifications> notifications;
    std::unique_ptr<OutageNotices> notices;
};
