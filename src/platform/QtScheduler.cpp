/*
 * Runs callbacks from QTimer on the event loop, through handles that own both the timer and the
 * callback, so dropping a handle stops its timer.
 */
#include "platform/QtScheduler.h"

#include <QTimer>

namespace {
class QtTimerHandle : public TimerHandle {
public:
    QtTimerHandle(std::chrono::milliseconds interval, bool repeat, Scheduler::Callback callback)
        : callback(std::move(callback))
    {
        timer.setSingleShot(!repeat);
        // Qt's default coarse timers may be off by 5% of the interval, 3 s in a minute.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            // Marked before the callback runs: isValid() is then already false inside it, and
            // nothing here touches the handle after run().
            if (timer.isSingleShot())
                fired = true;
            // Copy: the callback may destroy this handle.
            auto run = this->callback;
            run();
        });
        timer.start(interval);
    }
    void invalidate() override
    {
        timer.stop();
        fired = true;
    }
    bool isValid() const override { return !fired && timer.isActive(); }

private:
    QTimer timer;
    Scheduler::Callback callback;
    bool fired = false;
};
} // namespace

Timer QtScheduler::singleShot(std::chrono::milliseconds delay, Callback callback)
{
    return std::make_unique<QtTimerHandle>(delay, false, std::move(callback));
}

Timer QtScheduler::repeating(std::chrono::milliseconds interval, Callback callback)
{
    return std::make_unique<QtTimerHandle>(interval, true, std::move(callback));
}

std::chrono::milliseconds QtScheduler::now() const
{
    // Rounded down to whole milliseconds: 1.9 ms reads as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}
