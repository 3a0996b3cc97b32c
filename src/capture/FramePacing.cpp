#include "capture/FramePacing.h"

FramePacing::FramePacing(Scheduler& scheduler, std::function<void(std::chrono::milliseconds gap)> apply)
    : scheduler(scheduler)
    , apply(std::move(apply))
{
    update();
}

void FramePacing::setPreviewSeen(bool shown)
{
    seen = shown;
    update();
}

void FramePacing::pictureWanted(std::chrono::milliseconds within)
{
    const std::chrono::milliseconds now = scheduler.now();
    lastAsked = now;
    if (!asked || within <= askedGap || now - askedGapAt >= demandLinger) {
        askedGap = within;
        askedGapAt = now;
    }
    if (asked) {
        update();
        return;
    }
    // One timer for a run of asks (the live loop asks five times a second).
    asked = true;
    lingerTimer = scheduler.singleShot(demandLinger, [this] { lingerEnds(); });
    update();
}

void FramePacing::lingerEnds()
{
    const std::chrono::milliseconds since = scheduler.now() - lastAsked;
    if (since < demandLinger) {
        lingerTimer = scheduler.singleShot(demandLinger - since, [this] { lingerEnds(); });
        return;
    }
    asked = false;
    update();
}

void FramePacing::update()
{
    using std::chrono::milliseconds;
    const milliseconds wanted = seen ? milliseconds::zero() : asked ? askedGap : unaskedGap;
    if (wanted == applied)
        return;
    applied = wanted;
    apply(wanted);
}
