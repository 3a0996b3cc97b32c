// The windows that live for the whole run: the main window, the status panel
// and the about window. Main thread; built by main() through Application's
// window-set factory and owned by Application, which destroys it after the controller.
#pragma once

#include "app/AppWindows.h"
#include "app/WindowSet.h"
#include "platform/Platform.h"

#include <memory>

class AboutController;
class LaunchWindows;
class MainWindow;
class StatusPanel;

class ApplicationWindows : public WindowSet, public AppWindows {
public:
    explicit ApplicationWindows(const Platform& platform);
    ~ApplicationWindows() override;

    MainWindowView& mainWindow() override;
    AppWindows& appWindows() override { return *this; }
    WindowFactory* launchWindows() override;

    void closePreferencesWindow() override;
    bool statusPanelVisible() const override;
    void showStatusPanelAt(const QPoint& origin) override;
    void closeStatusPanel() override;

    MainWindow& mainWindowForm() const { return *main; }
    StatusPanel& statusPanel() const { return *status; }
    AboutController& about() const { return *aboutController; }

    static WindowSetFactory factory();

private:
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<StatusPanel> status;
    std::unique_ptr<AboutController> aboutController;
    std::unique_ptr<LaunchWindows> launch;
};
