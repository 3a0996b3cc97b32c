#include "platform/http/HttpReaper.h"

#include <QMetaObject>

HttpReaper::Entry::Entry(HttpReaper& owner)
    : reaper(owner)
{
    ++reaper.depth;
}

HttpReaper::Entry::~Entry()
{
    if (--reaper.depth == 0 && !reaper.released.empty())
        reaper.schedule();
}

HttpReaper::HttpReaper(QObject* freeingContext)
    : context(freeingContext)
{
}

HttpReaper::~HttpReaper() = default;

void HttpReaper::release(std::shared_ptr<void> object)
{
    released.push_back(std::move(object));
    if (depth == 0)
        schedule();
}

void HttpReaper::schedule()
{
    if (scheduled)
        return;
    scheduled = true;
    // Queued: whatever signal led here has finished emitting by then.
    QMetaObject::invokeMethod(
        context, [this] { freeReleased(); }, Qt::QueuedConnection);
}

void HttpReaper::freeReleased()
{
    scheduled = false;
    // Run inside a nested loop under an entry: the entry's end schedules again.
    if (depth > 0)
        return;
    std::vector<std::shared_ptr<void>> going;
    going.swap(released);
}
