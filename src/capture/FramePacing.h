// How many of the camera's frames the station needs, told to the capture
// session as its frame pacing: every frame while the preview is seen; while
// pictures are asked for (a grab, the local server, the stream), enough that
// the current frame is never older than the freshest ask needs (the grab
// delay, or the stream's step); with nobody asking, one a second,
// which still keeps the camera watchdog fed (it needs one in five seconds).
// Main thread. Owned by the capture control.
#pragma once

#include "platform/Scheduler.h"

#include <chrono>
#include <functional>

class FramePacing {
public:
    // How long pictures are taken as still wanted after the last ask.
    static constexpr std::chrono::seconds demandLinger { 3 };
    static constexpr std::chrono::milliseconds unaskedGap { 1000 };

    // `apply` is given the gap (zero: every frame) now and at each change.
    FramePacing(Scheduler& scheduler, std::function<void(std::chrono::milliseconds gap)> apply);
    FramePacing(const FramePacing&) = delete;
    FramePacing& operator=(const FramePacing&) = delete;

    void setPreviewSeen(bool seen);
    // A picture was asked for: frames no older than `within` are needed for a
    // while. A faster ask holds until it has not come for the linger time.
    void pictureWanted(std::chrono::milliseconds within);
    std::chrono::milliseconds gap() const { return applied; }

private:
    Scheduler& scheduler;
    std::function<void(std::chrono::milliseconds)> apply;
    bool seen = false;
    bool asked = false;
    std::chrono::milliseconds lastAsked { 0 };
    // The freshest frames asked for, and when that was last asked.
    std::chrono::milliseconds askedGap { 0 };
    std::chrono::milliseconds askedGapAt { 0 };
    std::chrono::milliseconds applied { -1 };
    Timer lingerTimer;

    void lingerEnds();
    void update();
};
