// Stand-in windows for the sign-in window and the first-run wizard, until the
// real ones are plugged in. Main thread; owned by Application.
#pragma once

#include "app/WindowFactory.h"

class PlaceholderWindowFactory : public WindowFactory {
public:
    void createLoginWindow() override;
    void createFirstRunWizard() override;
};
