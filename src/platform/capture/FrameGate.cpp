#include "platform/capture/FrameGate.h"

using namespace std::chrono;

bool FrameGate::pass(nanoseconds time, nanoseconds interval)
{
    const nanoseconds gap = milliseconds(pacing.load());
    // A frame that would come after the gap is one too late: the one before
    // it is taken instead (a millisecond's grace for the time stamps' rounding).
    const nanoseconds soonest = interval > nanoseconds::zero() ? gap - interval + milliseconds(1) : gap;
    // Time stamps going back mean the stream started anew.
    const bool due
        = gap == nanoseconds::zero() || !lastPassed || time < *lastPassed || time - *lastPassed >= soonest;
    if (due)
        lastPassed = time;
    return due;
}
