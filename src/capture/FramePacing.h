// How many of the camera's frames the station needs, told to the capture
// session as its frame pacing: every frame while the preview is seen; while
// pictures are asked for (a grab, the local server), enough that the current
// frame is never older than the grab delay; with nobody asking, one a second,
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
    // A picture was asked for: frames are needed at the grabs' pace for a while.
    void pictureWanted();
    std::chrono::milliseconds gap() const { return applied; }

private:
    Scheduler& scheduler;
    std::function<void(std::chrono::milliseconds)> apply;
    bool seen = false;
    bool asked = false;
    std::chrono::milliseconds lastAsked { 0 };
    std::chrono::milliseconds applied { -1 };
    Timer lingerTimer;

    void lingerEnds();
    void update();
};
