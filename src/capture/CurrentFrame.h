// The most recent camera frame and the camera it comes from. The capture
// thread swaps the frame in; grabbers on any thread take a reference and work
// on that. The camera is set before its first frame can arrive.
#pragma once

#include "platform/Guarded.h"
#include "platform/capture/DeviceMoniker.h"
#include "platform/capture/Frame.h"

#include <optional>

class CurrentFrame {
public:
    // The old frame is released after the lock is dropped.
    void swap(FramePtr frame) { latest.set(std::move(frame)); }
    FramePtr take() const { return latest.get(); }
    // The chosen camera, whose stored entry says what to mask; none when closed.
    void setCamera(std::optional<DeviceMoniker> camera) { chosen.set(std::move(camera)); }
    std::optional<DeviceMoniker> camera() const { return chosen.get(); }

private:
    Guarded<FramePtr> latest;
    Guarded<std::optional<DeviceMoniker>> chosen;
};
