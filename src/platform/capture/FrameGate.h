// Which of the camera's frames go on to be decoded, scaled and converted.
// With no pacing every frame passes (a preview is seen); paced, a frame passes
// only when the one passed before is about to be older than the pacing gap, so
// the frame held downstream is never older than the gap: the grabs' need,
// about a sixth of a 30 frames a second camera. The first frame of a run always
// passes. setPacing on any thread; pass and restart on the streaming thread.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

class FrameGate {
public:
    // Zero: every frame.
    void setPacing(std::chrono::milliseconds gap) { pacing = gap.count(); }
    std::chrono::milliseconds pacingGap() const { return std::chrono::milliseconds(pacing.load()); }

    // For a frame taken at `time` (any clock that does not jump: the stream's
    // time stamps) from a camera showing a frame every `interval` (zero when
    // not known); true when it is to be used.
    bool pass(std::chrono::nanoseconds time, std::chrono::nanoseconds interval);
    // A new run: its first frame passes.
    void restart() { lastPassed.reset(); }

private:
    std::atomic<long long> pacing { 0 };
    std::optional<std::chrono::nanoseconds> lastPassed;
};
