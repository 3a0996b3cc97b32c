// The most recent camera frame. The capture thread swaps it in; grabbers on
// any thread take a reference and work on that.
#pragma once

#include "platform/Guarded.h"
#include "platform/capture/Frame.h"

class CurrentFrame {
public:
    // The old frame is released after the lock is dropped.
    void swap(FramePtr frame) { latest.set(std::move(frame)); }
    FramePtr take() const { return latest.get(); }

private:
    Guarded<FramePtr> latest;
};
