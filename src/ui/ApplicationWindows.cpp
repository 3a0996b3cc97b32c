#include "ui/ApplicationWindows.h"

#include "app/PlaceholderWindowFactory.h"
#include "ui/AboutController.h"
#include "ui/CamWizardController.h"
#include "ui/MainWindow.h"
#include "ui/StatusPanel.h"
#include "ui/WizardController.h"

ApplicationWindows::ApplicationWindows(const Platform& platform)
    : platform(platform)
    , main(std::make_unique<MainWindow>())
    , status(std::make_unique<StatusPanel>())
    , aboutController(std::make_unique<AboutController>(platform.config))
{
}

ApplicationWindows::~ApplicationWindows() = default;

MainWindowView& ApplicationWindows::mainWindow() { return *main; }

void ApplicationWindows::closePreferencesWindow()
{
    // The preferences window joins this set with the window actions.
}

void ApplicationWindows::createLoginWindow() { PlaceholderWindowFactory().createLoginWindow(); }

void ApplicationWindows::createFirstRunWizard()
{
    if (platform.capture)
        WizardController::open(platform, *platform.capture);
}

void ApplicationWindows::openAddCameraWizard()
{
    if (platform.capture)
        CamWizardController::open(platform, *platform.capture);
}

bool ApplicationWindows::statusPanelVisible() const { return status->isVisible(); }

void ApplicationWindows::showStatusPanelAt(const QPoint& origin) { status->showAt(origin); }

void ApplicationWindows::closeStatusPanel() { status->close(); }

WindowSetFactory ApplicationWindows::factory()
{
    return [](const Platform& platform) { return std::make_unique<ApplicationWindows>(platform); };
}
