// The pause switch as the windows show it: one checkable action (Ctrl+P) in
// the Station menu and the tray menu, and the button beside the LIVE mark,
// all showing the same state. Flipping any of them asks the station's pause
// switch (Keys::PAUSE_WAS_ASKED); they change when it has changed
// (Keys::PAUSE_DID_CHANGE), so --pause from a terminal shows here too.
// Main thread; owned by the application's window set.
#pragma once

#include <QObject>

#include <memory>

class NotificationBus;
class QAction;
class QPushButton;

class PauseControl : public QObject {
    Q_OBJECT
public:
    // `button` (may be null) belongs to the main window, which outlives this.
    PauseControl(NotificationBus& bus, bool paused, QPushButton* button);
    ~PauseControl() override;

    QAction* action() const { return toggle.get(); }
    bool paused() const { return shown; }

private:
    NotificationBus& bus;
    QPushButton* button;
    std::unique_ptr<QAction> toggle;
    bool shown = false;

    void show(bool paused);
};
