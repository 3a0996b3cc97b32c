// Run-loop timers behind a seam so tests can drive virtual time. Main thread.
// A timer lives as long as its handle: destroying the handle invalidates it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

using Timer = std::unique_ptr<TimerHandle>;

class Scheduler {
public:
    using Callback = std::function<void()>;
    virtual ~Scheduler() = default;
    // A one-shot timer is no longer valid once it has fired.
    virtual Timer singleShot(std::chrono::milliseconds delay, Callback callback) = 0;
    virtual Timer repeating(std::chrono::milliseconds interval, Callback callback) = 0;
    // The time the timers go by, from an arbitrary start; never goes back. For
    // deadlines measured against these timers (a test's scheduler moves it).
    virtual std::chrono::milliseconds now() const = 0;
};
