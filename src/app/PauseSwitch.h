// The station's one pause switch: the owner's switch (kept in SETTS_PAUSED, so
// a restart keeps it) and the weekly schedule decide together whether the
// station is paused; a flip of the switch overrides the schedule until the
// schedule's next change. Paused, the frame source hands out the paused
// picture and the camera is closed; the heartbeat and the rest go on. Each
// change is logged once and posted (Keys::PAUSE_DID_CHANGE). The button, the
// tray and --pause/--resume ask for a flip with Keys::PAUSE_WAS_ASKED.
// Main thread. Owned by the main controller.
#pragma once

#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class CaptureControl;
class FrameSource;
class MainWindowView;
class WeeklySchedule;
struct StationState;

class PauseSwitch {
public:
    // The schedule is looked at again at least this often: a suspended
    // machine's timers do not count the time it slept.
    static constexpr std::chrono::seconds recheckInterval { 60 };

    struct Links {
        FrameSource& frames;
        // Null without a capture layer.
        CaptureControl* capture;
        MainWindowView& view;
        StationState& state;
    };
    struct State {
        bool paused = false;
        bool bySchedule = false;
        QDateTime since;
        // When the schedule next changes it; invalid when nothing will.
        QDateTime until;
    };

    // Applies the stored switch and schedule at once.
    PauseSwitch(const Platform& platform, Links links, std::function<QDateTime()> now);
    ~PauseSwitch();
    PauseSwitch(const PauseSwitch&) = delete;
    PauseSwitch& operator=(const PauseSwitch&) = delete;

    // The owner's flip.
    void set(bool paused);
    const State& state() const { return current; }

private:
    SettingsStore& settings;
    NotificationBus& bus;
    Scheduler& scheduler;
    Links links;
    std::function<QDateTime()> now;
    State current;
    Timer changeTimer;
    Timer recheckTimer;
    // The unreadable schedule text already logged.
    QString unreadableTold;

    void evaluate();
    void apply(const State& next);
    void scheduleChanged();
    // The switch off, with its override and its start.
    void endOwnersPause();
    void watchSchedule();
    WeeklySchedule storedSchedule();
};
