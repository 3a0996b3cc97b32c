#include "ui/DeviceWizard.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/capture/CaptureDevices.h"
#include "ui/LinkedView.h"
#include "ui/WindowLook.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>

DeviceWizard::DeviceWizard(const Platform& platform, CaptureDevices& captureDevices, const char* className)
    : platform(platform)
    , className(QString::fromLatin1(className))
    , captureDevices(captureDevices)
{
    // Lets close() dispose of the wizard; showNew relies on this when it releases its unique_ptr.
    setAttribute(Qt::WA_DeleteOnClose);
}

DeviceWizard::~DeviceWizard()
{
    platform.bus.removeObserver(this);
}

DeviceMonikerList DeviceWizard::deviceList(const DeviceMonikerList& video, const DeviceMonikerList& muxed)
{
    if (!video.isEmpty() && !muxed.isEmpty())
        return video + muxed;
    if (video.isEmpty() && !muxed.isEmpty())
        return muxed;
    return video;
}

void DeviceWizard::setUp(const Outlets& outlets)
{
    ui = outlets;
    for (int i = 0; i < 4; ++i) {
        ui.views[i]->setPrevView(i > 0 ? ui.views[i - 1] : nullptr);
        ui.views[i]->setNextView(i < 3 ? ui.views[i + 1] : nullptr);
    }
    current = ui.views[0];
    initDevices();

    ui.cboCameras->addItems(deviceNames);
    markListedDevices();
    setCurrentView(current);
    WindowLook::centre(this);
    WindowLook::applyBackground(this);

    connect(ui.butNext, &QPushButton::clicked, this, &DeviceWizard::nextStep);
    connect(ui.butPrevious, &QPushButton::clicked, this, &DeviceWizard::previousStep);
    connect(ui.butFinished, &QPushButton::clicked, this, &DeviceWizard::finish);
    connect(ui.butCancel, &QPushButton::clicked, this, &DeviceWizard::cancel);
    connect(ui.cboCameras, QOverload<int>::of(&QComboBox::activated), this, [this] { setNewVideoDevice(); });
    connect(ui.cboCameras, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this] { updateButtons(); });
    connect(ui.txtName, &QLineEdit::textChanged, this, [this] { updateButtons(); });

    const auto* sender = static_cast<const CaptureDevices*>(&captureDevices);
    for (const char* event : { Keys::CAPTURE_DEVICE_CONNECTED, Keys::CAPTURE_DEVICE_DISCONNECTED })
        platform.bus.addObserver(
            this, QString::fromLatin1(event), [this](const Notification&) { devicesDidChange(); }, sender);
}

void DeviceWizard::initDevices()
{
    readDevices("initDevices");
}

void DeviceWizard::readDevices(const char* operation)
{
    const QString prefix = QStringLiteral("%1: %2: ").arg(className, QLatin1String(operation));
    const DeviceMonikerList video
        = captureDevices.inputDevices(QString::fromLatin1(CaptureDevices::videoKind));
    const DeviceMonikerList muxed
        = captureDevices.inputDevices(QString::fromLatin1(CaptureDevices::muxedKind));
    if (!video.isEmpty() && !muxed.isEmpty())
        Log::verbose(prefix
            + QStringLiteral("Found %1 video and %2 muxed devices.").arg(video.size()).arg(muxed.size()));
    else if (!muxed.isEmpty())
        Log::verbose(prefix + QStringLiteral("Found muxed devices only: %1.").arg(muxed.size()));
    else
        Log::verbose(prefix + QStringLiteral("Found video devices only: %1.").arg(video.size()));
    devices = deviceList(video, muxed);
    Log::verbose(prefix + QStringLiteral("Number of devices = %1").arg(devices.size()));
    deviceNames.clear();
    for (const auto& device : devices) {
        Log::verbose(prefix + QStringLiteral("Device name = %1").arg(LogSafe::text(device.displayName)));
        deviceNames << device.displayName;
    }
    Log::verbose(prefix + QStringLiteral("Number of device names = %1").arg(deviceNames.size()));
}

void DeviceWizard::listDevices()
{
    readDevices("listDevices");
    ui.cboCameras->clear();
    ui.cboCameras->addItems(deviceNames);
    markListedDevices();
    updateButtons();
}

void DeviceWizard::devicesDidChange()
{
    Log::verbose(className + QStringLiteral(": devicesDidChange: Device changed notification."));
    listDevices();
}

void DeviceWizard::setCurrentView(LinkedView* view)
{
    // A step without a link in its direction keeps the page on show.
    if (!view)
        return;
    ui.contentBox->setCurrentWidget(view);
    current = view;
    updateButtons();
}

void DeviceWizard::nextStep()
{
    setCurrentView(current ? current->nextView() : nullptr);
}

void DeviceWizard::previousStep()
{
    setCurrentView(current ? current->prevView() : nullptr);
}

int DeviceWizard::selectedIndex() const
{
    const int index = ui.cboCameras->currentIndex();
    if (index < 0 || index >= devices.size())
        return -1;
    const auto* model = qobject_cast<const QStandardItemModel*>(ui.cboCameras->model());
    const QStandardItem* item = model ? model->item(index) : nullptr;
    return !item || item->isEnabled() ? index : -1;
}

bool DeviceWizard::nameMissing() const
{
    return addsToCameraList && ui.txtName->text().trimmed().isEmpty();
}

void DeviceWizard::markListedDevices()
{
    auto* model = qobject_cast<QStandardItemModel*>(ui.cboCameras->model());
    DeviceMonikerList listed;
    if (addsToCameraList && model)
        listed
            = CameraData::decodeMonikers(platform.settings.value(Keys::SETTS_DEVICE_MONIKERS).toByteArray())
                  .value_or(DeviceMonikerList());
    int first = -1;
    for (int i = 0; i < devices.size(); ++i) {
        if (!listed.contains(devices.at(i))) {
            first = first < 0 ? i : first;
            continue;
        }
        QStandardItem* item = model->item(i);
        item->setText(tr("%1 (already added)").arg(deviceNames.at(i)));
        item->setEnabled(false);
    }
    // With every device listed the first still shows, marked, so the pop-up says why Finish is off.
    ui.cboCameras->setCurrentIndex(first >= 0 || devices.isEmpty() ? first : 0);
}

void DeviceWizard::setNewVideoDevice()
{
    const int index = ui.cboCameras->currentIndex();
    Log::verbose(className + QStringLiteral(": setNewVideoDevice: Selected index = %1").arg(index));
    chosen = selectedIndex() >= 0 ? std::optional<DeviceMoniker>(devices.at(index)) : std::nullopt;
}

void DeviceWizard::finish()
{
    const int index = selectedIndex();
    if (index < 0 || nameMissing()) {
        updateButtons();
        return;
    }
    beginFinish();
    ui.butFinished->setEnabled(false);
    Log::verbose(className + QStringLiteral(": finish: Selected index = %1").arg(index));
    chosen = devices.at(index);
    finishWith(*chosen);
    ui.butFinished->setEnabled(true);
    close();
}

void DeviceWizard::cancel()
{
    close();
}

void DeviceWizard::updateButtons()
{
    if (!ui.butFinished)
        return;
    const bool last = current && !current->nextView();
    ui.butPrevious->setEnabled(current && current->prevView());
    ui.butNext->setVisible(!last);
    // The name's page lets nobody past it without a name.
    ui.butNext->setEnabled(!(current && current->isAncestorOf(ui.txtName) && nameMissing()));
    ui.butFinished->setVisible(last);
    ui.butFinished->setEnabled(selectedIndex() >= 0 && !nameMissing());
}
