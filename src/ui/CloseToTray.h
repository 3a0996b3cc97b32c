// Keeps the station running in the tray: with the preference on and a tray
// there, closing the main window hides it instead (the camera and the
// services go on), and closing another window then does not end the run.
// Quitting (the Quit actions, a termination signal) still closes it. Main
// thread; installed on the main window after its own filter, so it sees the
// close first.
#pragma once

#include <QObject>

#include <functional>

class NotificationBus;
class QWidget;
class SettingsStore;

class CloseToTray : public QObject {
    Q_OBJECT
public:
    // `trayAvailable` tells whether a status icon is there to bring the window back.
    CloseToTray(
        QWidget& window, SettingsStore& settings, NotificationBus& bus, std::function<bool()> trayAvailable);
    ~CloseToTray() override;

    // Shows the hidden window again; the last window closed ends the run again.
    void showWindow();

private:
    QWidget& window;
    SettingsStore& settings;
    NotificationBus& bus;
    std::function<bool()> trayAvailable;
    bool quitting = false;

    bool eventFilter(QObject* watched, QEvent* event) override;
};
