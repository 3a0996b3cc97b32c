// The windows that live for the whole run: the main window, the status panel,
// the about, preferences and direct-access windows, and the window actions.
// Main thread; built by main() through Application's window-set factory and
// owned by Application, which destroys it after the controller.
#pragma once

#include "app/AppWindows.h"
#include "app/WindowSet.h"
#include "platform/Platform.h"

#include <memory>

class AboutController;
class CloseToTray;
class LaunchWindows;
class MainWindow;
class MainWindowActions;
class NATController;
class PauseControl;
class PreferencesController;
class StationTray;
class StatusPanel;

class ApplicationWindows : public WindowSet, public AppWindows {
public:
    explicit ApplicationWindows(const Platform& platform);
    ~ApplicationWindows() override;

    MainWindowView& mainWindow() override;
    AppWindows& appWindows() override { return *this; }
    WindowFactory& launchWindows() override;
    void attach(const WindowSetLinks& links) override;

    void closePreferencesWindow() override;
    void showMainWindow() override;
    bool statusPanelVisible() const override;
    void showStatusPanel() override;
    void closeStatusPanel() override;

    MainWindow& mainWindowForm() const { return *main; }
    StatusPanel& statusPanel() const { return *status; }
    AboutController& about() const { return *aboutController; }
    // Null until attach().
    PreferencesController* preferences() const { return preferencesController.get(); }
    NATController* directAccess() const { return natController.get(); }
    MainWindowActions* actions() const { return windowActions.get(); }
    // Null until attach(), and without a presence to show.
    StationTray* tray() const { return stationTray.get(); }
    // Null until attach().
    PauseControl* pauseControl() const { return pause.get(); }

    static WindowSetFactory factory();

private:
    Platform platform;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<StatusPanel> status;
    std::unique_ptr<AboutController> aboutController;
    std::unique_ptr<LaunchWindows> launch;
    std::unique_ptr<PreferencesController> preferencesController;
    std::unique_ptr<NATController> natController;
    std::unique_ptr<MainWindowActions> windowActions;
    std::unique_ptr<PauseControl> pause;
    std::unique_ptr<CloseToTray> closeToTray;
    std::unique_ptr<StationTray> stationTray;

    void connectControls();
    void buildMenus();
    void buildTray(StationPresence& presence);
    void quit();
};
