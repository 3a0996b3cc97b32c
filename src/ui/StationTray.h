// The status icon: its picture and tooltip show the station's state (online
// and broadcasting, online, paused, offline, camera unavailable) and its menu offers
// Show the station window, Preferences and Quit (the window set adds the pause
// switch), and Sign in again while another client holds the station's address.
// The state, tooltip and menu exist without a tray; the icon itself only where
// the desktop has a tray.
// Main thread; owned by the application's window set.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class StationPresence;

class StationTray : public QObject {
    Q_OBJECT
public:
    enum class State { Broadcasting, Online, Offline, CameraUnavailable, Paused };
    struct Actions {
        std::function<void()> showWindow;
        std::function<void()> preferences;
        std::function<void()> quit;
        std::function<void()> signInAgain;
    };

    // `withIcon` false keeps the icon away even where a tray exists (tests).
    StationTray(StationPresence& presence, Actions actions, bool withIcon = true);
    ~StationTray() override;

    State state() const { return current; }
    QString toolTip() const;
    QIcon picture() const;
    QMenu* menu() const { return contextMenu.get(); }
    // Null where the desktop has no tray.
    QSystemTrayIcon* icon() const { return trayIcon.get(); }

    static State stateOf(const StationPresence& presence);

private:
    StationPresence& presence;
    Actions actions;
    State current = State::Offline;
    std::unique_ptr<QMenu> contextMenu;
    QAction* signInAgain = nullptr;
    std::unique_ptr<QSystemTrayIcon> trayIcon;

    void update();
};
