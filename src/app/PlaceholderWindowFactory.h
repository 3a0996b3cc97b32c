// Stand-in windows for the sign-in window and the first-run wizard, until the
// real ones are plugged in; then it hands every request to them.
// Main thread; owned by Application.
#pragma once

#include "app/WindowFactory.h"

class PlaceholderWindowFactory : public WindowFactory {
public:
    void createLoginWindow() override;
    void createFirstRunWizard() override;
    void createAddCameraWizard() override
    {
        if (real)
            real->createAddCameraWizard();
    }
    // Null keeps the stand-ins. `real` outlives this factory's use.
    void plugIn(WindowFactory* real) { this->real = real; }

private:
    WindowFactory* real = nullptr;
};
