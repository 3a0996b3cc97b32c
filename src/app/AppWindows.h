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
    // At its place beside the main window whose frame origin is given: that
    // origin + (35, 265), same coordinates.
    void showStatusPanelBeside(const QPoint& mainWindowOrigin)
    {
        showStatusPanelAt(mainWindowOrigin + QPoint(35, 265));
    }
    virtual void closeStatusPanel() = 0;
};
