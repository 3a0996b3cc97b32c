/*
 * Timers on a virtual clock: add() files a shared entry in a multimap keyed by its due time in
 * milliseconds, and advance() takes entries out in that order and calls them on the caller's
 * stack. The queue and the handle given out share the entry, so ending a timer just clears its
 * active flag; the entry stays queued until advance() reaches and drops it.
 */
#include "ManualScheduler.h"

namespace {
class ManualHandle : public TimerHandle {
public:
    explicit ManualHandle(std::shared_ptr<ManualScheduler::Entry> entry)
        : entry(std::move(entry))
    {
    }
    ~ManualHandle() override { invalidate(); }
    void invalidate() override { entry->active = false; }
    bool isValid() const override { return entry->active; }

private:
    std::shared_ptr<ManualScheduler::Entry> entry;
};
} // namespace

std::shared_ptr<ManualScheduler::Entry> ManualScheduler::add(
    std::chrono::milliseconds delay, bool repeat, Callback callback)
{
    auto entry = std::make_shared<Entry>(Entry { current + delay, delay, repeat, true, std::move(callback) });
    queue.emplace(entry->due.count(), entry);
    return entry;
}

Timer ManualScheduler::singleShot(std::chrono::milliseconds delay, Callback callback)
{
    return std::make_unique<ManualHandle>(add(delay, false, std::move(callback)));
}

Timer ManualScheduler::repeating(std::chrono::milliseconds interval, Callback callback)
{
    return std::make_unique<ManualHandle>(add(interval, true, std::move(callback)));
}

void ManualScheduler::advance(std::chrono::milliseconds duration)
{
    const auto end = current + duration;
    while (!queue.empty()) {
        auto first = queue.begin();
        if (first->first > end.count())
            break;
        auto entry = first->second;
        queue.erase(first);
        if (!entry->active)
            continue;
        current = entry->due;
        // Queued again before the callback runs, so the callback can end its own timer through the
        // handle. With an interval of 10 ms, advance(25) from 0 fires at 10 and 20 and leaves the
        // entry at 30.
        if (entry->repeat) {
            entry->due = current + entry->interval;
            queue.emplace(entry->due.count(), entry);
        } else {
            entry->active = false;
        }
        auto callback = entry->callback;
        callback();
    }
    current = end;
}

int ManualScheduler::pendingCount() const
{
    int count = 0;
    for (const auto& [due, entry] : queue)
        count += entry->active ? 1 : 0;
    return count;
}

std::chrono::milliseconds ManualScheduler::nextDue() const
{
    for (const auto& [due, entry] : queue) {
        if (entry->active)
            return entry->due - current;
    }
    return std::chrono::milliseconds(-1);
}
