// The application's long-lived windows beside the main one, as the main
// controller reaches them.
// Main thread. Implemented in ui over the real windows; tests use a fake.
#pragma once

#include <QPoint>

class AppWindows {
public:
    virtual ~AppWindows() = default;
    virtual void closePreferencesWindow() = 0;

    // The status panel, which lives for the whole run.
    virtual bool statusPanelVisible() const = 0;
    // Lower-left corner at `origin`, screen coordinates with y growing upwards.
    virtual void showStatusPanelAt(const QPoint& origin) = 0;
    virtual void closeStatusPanel() = 0;
};
