// Opens the windows the delegate starts at launch. Each window owns itself
// and releases itself when it closes; the caller keeps no reference. Main thread.
#pragma once

class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    virtual void createLoginWindow() = 0;
    virtual void createFirstRunWizard() = 0;
    // The preferences window's add-camera wizard.
    virtual void createAddCameraWizard() { }
};
