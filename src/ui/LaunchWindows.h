// The windows the launch flow opens on demand: the sign-in window, and the
// first-run wizard's stand-in until the wizard lands. Main thread; owned by
// the application's window set.
#pragma once

#include "app/PlaceholderWindowFactory.h"
#include "app/WindowFactory.h"
#include "platform/Platform.h"

class LaunchWindows : public WindowFactory {
public:
    explicit LaunchWindows(const Platform& platform);

    // Each sign-in window releases itself when it closes.
    void createLoginWindow() override;
    void createFirstRunWizard() override;

private:
    Platform platform;
    PlaceholderWindowFactory standIns;
};
