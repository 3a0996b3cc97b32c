#include "ui/LaunchWindows.h"

#include "ui/LoginController.h"

LaunchWindows::LaunchWindows(const Platform& platform)
    : platform(platform)
{
}

void LaunchWindows::createLoginWindow()
{
    LoginController::open(platform);
}

void LaunchWindows::createFirstRunWizard()
{
    standIns.createFirstRunWizard();
}
