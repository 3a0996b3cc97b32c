// The station's run-time flags: online, broadcasting and paused. Where the start of
// the web services stands is StationStart's. Main thread; owned by
// Application, read and set by the collaborators it hands it to.
#pragma once

struct StationState {
    bool online = false;
    bool broadcasting = false;
    // Set by the pause switch alone.
    bool paused = false;
};
