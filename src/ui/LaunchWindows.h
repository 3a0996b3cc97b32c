// The windows opened on demand: the sign-in window, the first-run wizard and
// the add-camera wizard. Each owns itself and is released when it closes.
// Main thread; owned by the application's window set.
#pragma once

#include "app/WindowFactory.h"
#include "platform/Platform.h"

class LaunchWindows : public WindowFactory {
public:
    explicit LaunchWindows(const Platform& platform);

    // Each sign-in window releases itself when it closes.
    void createLoginWindow() override;
    void createFirstRunWizard() override;
    void createAddCameraWizard() override;

private:
    Platform platform;
};
