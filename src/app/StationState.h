// The station's run-time flags: signed in, online, broadcasting and what the
// start of the web services waits for. Main thread; owned by MainController,
// read and set by the collaborators it hands it to.
#pragma once

struct StationState {
    bool verified = false;
    // Discovery is due once the account is verified.
    bool needsServers = false;
    bool online = false;
    bool hasCameras = false;
    bool servicesStarted = false;
    bool broadcasting = false;
    // Whether a discovery answer has arrived in this run.
    bool hasServerDetails = false;
};
