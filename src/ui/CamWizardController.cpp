#include "ui/CamWizardController.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "ui/ui_CamWizard.h"

CamWizardController::CamWizardController(const Platform& platform, CaptureDevices& devices)
    : DeviceWizard(platform, devices, "CamWizardController")
    , form(std::make_unique<Ui::CamWizard>())
{
    form->setupUi(this);
    Log::verbose(QStringLiteral("CamWizardController: awakeFromNib: called."));
    addsToCameraList = true;
    setUp(outletsOf(*form));
}

CamWizardController::~CamWizardController()
{
    Log::verbose(QStringLiteral("CamWizardController: dealloc: called."));
}

CamWizardController* CamWizardController::open(const Platform& platform, CaptureDevices& devices)
{
    return showNew<CamWizardController>(platform, devices);
}

void CamWizardController::finishWith(const DeviceMoniker& device)
{
    const QVariantMap payload { { Keys::SETTS_DEV_NAME, form->txtName->text().trimmed() },
        { Keys::SETTS_DEV_MONIKER, QVariant::fromValue(device) } };
    Log::verbose(QStringLiteral("CamWizardController: finish: Device Details = %1, Device Name = %2")
                     .arg(CameraData::describe(payload), LogSafe::text(device.displayName)));
    platform.bus.post(Keys::NOTIF_CAM_ADD2, payload, this);
}
