// What the two setup wizards share: pages shown one at a time, the pop-up of
// capture devices kept current while devices come and go, and finishing with
// the chosen device. Main thread. A wizard owns itself: it is deleted when its
// window closes.
#pragma once

#include "platform/Platform.h"
#include "platform/capture/DeviceMoniker.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class CaptureDevices;
class LinkedView;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class DeviceWizard : public QWidget {
    Q_OBJECT
public:
    ~DeviceWizard() override;

    // The devices offered: video devices, then muxed ones.
    static DeviceMonikerList deviceList(const DeviceMonikerList& video, const DeviceMonikerList& muxed);

    void nextStep();
    void previousStep();
    void setNewVideoDevice();
    // Hands the chosen device on and closes; does nothing while no device
    // is listed or selected.
    void finish();
    void cancel();

    LinkedView* currentView() const { return current; }
    void setCurrentView(LinkedView* view);
    const DeviceMonikerList& videoDevices() const { return devices; }
    const QStringList& videoDeviceNames() const { return deviceNames; }
    const std::optional<DeviceMoniker>& videoDevice() const { return chosen; }

protected:
    // The form's widgets, as the subclass's layout made them.
    struct Outlets {
        QStackedWidget* contentBox;
        LinkedView* views[4];
        QLineEdit* txtName;
        QComboBox* cboCameras;
        QPushButton* butFinished;
        QPushButton* butNext;
        QPushButton* butPrevious;
        QPushButton* butCancel;
    };

    DeviceWizard(const Platform& platform, CaptureDevices& captureDevices, const char* className);
    // Both layouts name their widgets alike.
    template <typename Form> static Outlets outletsOf(const Form& form)
    {
        return { form.contentBox, { form.view1, form.view2, form.view3, form.view4 }, form.txtName,
            form.cboCameras, form.butFinished, form.butNext, form.butPrevious, form.butCancel };
    }
    // A new wizard of type Wizard, shown; it is deleted when its window closes.
    template <typename Wizard>
    static Wizard* showNew(const Platform& platform, CaptureDevices& captureDevices)
    {
        auto wizard = std::make_unique<Wizard>(platform, captureDevices);
        wizard->show();
        wizard->raise();
        wizard->activateWindow();
        return wizard.release();
    }
    // Links the pages in order, lists the devices and does the window load.
    void setUp(const Outlets& outlets);
    // The posts of finishing, once `device` is chosen.
    virtual void finishWith(const DeviceMoniker& device) = 0;
    virtual void beginFinish() { }

    // Set before setUp: the name field must hold a name before the wizard
    // goes past its page, and a device already in the camera list is not offered again.
    bool addsToCameraList = false;

    Platform platform;
    const QString className;
    Outlets ui {};

private:
    CaptureDevices& captureDevices;
    LinkedView* current = nullptr;
    DeviceMonikerList devices;
    QStringList deviceNames;
    std::optional<DeviceMoniker> chosen;

    void initDevices();
    void listDevices();
    void readDevices(const char* operation);
    void devicesDidChange();
    void updateButtons();
    int selectedIndex() const;
    bool nameMissing() const;
    // Marks the devices already in the camera list and makes them unselectable.
    void markListedDevices();
};
