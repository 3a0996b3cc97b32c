// Scheduler with virtual time for tests: nothing fires until advance().
#pragma once

#include "platform/Scheduler.h"

#include <map>
#include <memory>

class ManualScheduler : public Scheduler {
public:
    Timer singleShot(std::chrono::milliseconds delay, Callback callback) override;
    Timer repeating(std::chrono::milliseconds interval, Callback callback) override;

    // Moves virtual time forward, firing every due timer in time order.
    void advance(std::chrono::milliseconds duration);
    std::chrono::milliseconds now() const override { return current; }
    // Timers that are still scheduled.
    int pendingCount() const;
    // Delay until the next pending timer fires, or -1 ms when none is pending.
    std::chrono::milliseconds nextDue() const;

    struct Entry {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval;
        bool repeat;
        bool active = true;
        Callback callback;
    };

private:
    std::chrono::milliseconds current { 0 };
    std::multimap<long long, std::shared_ptr<Entry>> queue;
    std::shared_ptr<Entry> add(std::chrono::milliseconds delay, bool repeat, Callback callback);
};
