// The first-run wizard: names the broadcast and adds the first camera as
// "My Cam". Main thread; owns itself and is deleted when its window closes.
#pragma once

#include "ui/DeviceWizard.h"

#include <memory>

namespace Ui {
class Wizard;
}

class WizardController : public DeviceWizard {
    Q_OBJECT
public:
    WizardController(const Platform& platform, CaptureDevices& devices);
    ~WizardController() override;
    // Creates a wizard and shows its window.
    static WizardController* open(const Platform& platform, CaptureDevices& devices);

protected:
    void beginFinish() override;
    void finishWith(const DeviceMoniker& device) override;

private:
    std::unique_ptr<Ui::Wizard> form;
};
