// The station's run-time flags: online and broadcasting. Where the start of
// the web services stands is StationStart's. Main thread; owned by
// Application, read and set by the collaborators it hands it to.
#pragma once

struct StationState {
    bool online = false;
    bool broadcasting = false;
};
