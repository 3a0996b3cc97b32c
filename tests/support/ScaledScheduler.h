// Real run-loop timers running `factor` times faster, for integration tests
// that must see minute-long beats in a fraction of a second. Main thread.
#pragma once

#include "platform/QtScheduler.h"

class ScaledScheduler : public Scheduler {
public:
    explicit ScaledScheduler(int factor)
        : factor(factor)
    {
    }
    Timer singleShot(std::chrono::milliseconds delay, Callback callback) override
    {
        return real.singleShot(delay / factor, std::move(callback));
    }
    Timer repeating(std::chrono::milliseconds interval, Callback callback) override
    {
        return real.repeating(interval / factor, std::move(callback));
    }
    // Its clock runs as much faster as its timers do.
    std::chrono::milliseconds now() const override { return real.now() * factor; }

private:
    QtScheduler real;
    int factor;
};
