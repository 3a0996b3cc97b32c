#include "ui/ApplicationWindows.h"

#include "ui/AboutController.h"
#include "ui/LaunchWindows.h"
#include "ui/MainWindow.h"
#include "ui/StatusPanel.h"

ApplicationWindows::ApplicationWindows(const Platform& platform)
    : main(std::make_unique<MainWindow>())
    , status(std::make_unique<StatusPanel>())
    , aboutController(std::make_unique<AboutController>(platform.config))
    , launch(std::make_unique<LaunchWindows>(platform))
{
}

ApplicationWindows::~ApplicationWindows() = default;

MainWindowView& ApplicationWindows::mainWindow() { return *main; }

WindowFactory* ApplicationWindows::launchWindows() { return launch.get(); }

void ApplicationWindows::closePreferencesWindow()
{
    // The preferences window joins this set with the window actions.
}

bool ApplicationWindows::statusPanelVisible() const { return status->isVisible(); }

void ApplicationWindows::showStatusPanelAt(const QPoint& origin) { status->showAt(origin); }

void ApplicationWindows::closeStatusPanel() { status->close(); }

WindowSetFactory ApplicationWindows::factory()
{
    return [](const Platform& platform) { return std::make_unique<ApplicationWindows>(platform); };
}
