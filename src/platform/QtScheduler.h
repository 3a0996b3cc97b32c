// Scheduler over QTimer on the main thread's event loop.
#pragma once

#include "platform/Scheduler.h"

class QtScheduler : public Scheduler {
public:
    Timer singleShot(std::chrono::milliseconds delay, Callback callback) override;
    Timer repeating(std::chrono::milliseconds interval, Callback callback) override;
    // The monotonic clock QTimer goes by.
    std::chrono::milliseconds now() const override;
};
