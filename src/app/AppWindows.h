// The application's long-lived windows beside the main one, as the main
// controller reaches them.
// Main thread. Implemented in ui over the real windows; tests use a fake.
#pragma once

class AppWindows {
public:
    virtual ~AppWindows() = default;
    virtual void closePreferencesWindow() = 0;
    // Shows the main window again (hidden in the tray, minimised) and brings it forward.
    virtual void showMainWindow() = 0;

    // The status panel, which lives for the whole run.
    virtual bool statusPanelVisible() const = 0;
    // Beside the main window where its screen has room, always wholly on that screen.
    virtual void showStatusPanel() = 0;
    virtual void closeStatusPanel() = 0;
};
