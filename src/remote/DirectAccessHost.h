// What DirectAccess needs from the main controller, in its own terms.
// Main thread; implemented by MainController.
#pragma once

class DirectAccessHost {
public:
    virtual ~DirectAccessHost() = default;
    // chkDirectStatus on the main window.
    virtual void setDirectStatusLamp(bool on) = 0;
    // The heartbeat's settings-save; nothing when there is no heartbeat yet.
    virtual void saveSettingsHeartbeat() = 0;
};
