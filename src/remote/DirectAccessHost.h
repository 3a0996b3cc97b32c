// What DirectAccess needs from the main controller, in its own terms.
// Main thread; implemented by MainController.
#pragma once

#include <memory>

class RemoteCheckApi;

class DirectAccessHost {
public:
    virtual ~DirectAccessHost() = default;
    // chkDirectStatus on the main window.
    virtual void setDirectStatusLamp(bool on) = 0;
    // Keeps `check` as the latest reachability check, replacing the previous one.
    virtual void keepRemoteCheck(std::unique_ptr<RemoteCheckApi> check) = 0;
    // The heartbeat's settings-save; nothing when there is no heartbeat yet.
    virtual void saveSettingsHeartbeat() = 0;
};
