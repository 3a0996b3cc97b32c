// Stand-in windows for the sign-in window and the first-run wizard, until the
// ui layer's windows exist; then it forwards to them. Main thread; owned by Application.
#pragma once

#include "app/WindowFactory.h"

class PlaceholderWindowFactory : public WindowFactory {
public:
    void createLoginWindow() override;
    void createFirstRunWizard() override;
    void createAddCameraWizard() override;
    // Not owned; null returns to the stand-ins.
    void forwardTo(WindowFactory* windows) { target = windows; }

private:
    WindowFactory* target = nullptr;
};
