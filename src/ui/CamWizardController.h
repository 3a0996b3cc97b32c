// The add-camera wizard: one more camera under the name the user types,
// handed to the preferences window. Main thread; owns itself and is deleted
// when its window closes.
#pragma once

#include "ui/DeviceWizard.h"

#include <memory>

namespace Ui {
class CamWizard;
}

class CamWizardController : public DeviceWizard {
    Q_OBJECT
public:
    CamWizardController(const Platform& platform, CaptureDevices& devices);
    ~CamWizardController() override;
    // Creates a wizard and shows its window.
    static CamWizardController* open(const Platform& platform, CaptureDevices& devices);

protected:
    void finishWith(const DeviceMoniker& device) override;

private:
    std::unique_ptr<Ui::CamWizard> form;
};
