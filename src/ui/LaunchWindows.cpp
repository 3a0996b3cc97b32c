/*
 * Opens each window through its controller's own open() and keeps no pointer to it, so repeated
 * calls open further windows.
 */
#include "ui/LaunchWindows.h"

#include "ui/CamWizardController.h"
#include "ui/LoginController.h"
#include "ui/WizardController.h"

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
    // Without capture devices the request is silently dropped.
    if (platform.capture)
        WizardController::open(platform, *platform.capture);
}

void LaunchWindows::createAddCameraWizard()
{
    if (platform.capture)
        CamWizardController::open(platform, *platform.capture);
}
