/*
 * Binds a generated form to the DeviceWizard base and fills in its two finishing hooks: one logs,
 * the other stores the entered name and announces the chosen device on the notification bus.
 */
#include "ui/WizardController.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "ui/ui_Wizard.h"

WizardController::WizardController(const Platform& platform, CaptureDevices& devices)
    : DeviceWizard(platform, devices, "WizardController")
    , form(std::make_unique<Ui::Wizard>())
{
    form->setupUi(this);
    // Needs setupUi first, which creates the widgets handed over here.
    setUp(outletsOf(*form));
}

// Defined here, where Ui::Wizard is complete, as unique_ptr needs to delete it.
WizardController::~WizardController() = default;

WizardController* WizardController::open(const Platform& platform, CaptureDevices& devices)
{
    return showNew<WizardController>(platform, devices);
}

void WizardController::beginFinish()
{
    Log::verbose(QStringLiteral("WizardController: finish: Begin finishing wizard."));
}

void WizardController::finishWith(const DeviceMoniker& device)
{
    // Stored before the posts, so an observer that reads the name finds the new one.
    platform.settings.setValue(Keys::SETTS_CAM_NAME, form->txtName->text());
    // As after the preferences: the main window's name label follows, and a
    // heartbeat client that already runs tells the service.
    platform.bus.post(Keys::NOTIF_HEARTBEAT);
    const QVariantMap payload { { Keys::SETTS_DEV_NAME, QStringLiteral("My Cam") },
        { Keys::SETTS_DEV_MONIKER, QVariant::fromValue(device) } };
    platform.bus.post(Keys::NOTIF_CAM_ADD, payload, this);
    platform.bus.post(Keys::NOTIF_CAM_ADD3, payload, this);
}
