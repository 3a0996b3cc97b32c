// The most recent camera frame, guarded by its own lock. The capture thread
// swaps it in; grabbers on any thread take a reference and work on that.
#pragma once

#include "platform/capture/Frame.h"

#include <mutex>

class CurrentFrame {
public:
    // Only a reference swap happens under the lock; the old frame is released
    // after the lock is dropped.
    void swap(FramePtr frame)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            current.swap(frame);
        }
    }
    FramePtr take() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return current;
    }

private:
    mutable std::mutex mutex;
    FramePtr current;
};
