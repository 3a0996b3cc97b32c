// The main controller and its windows as the command protocol reaches them.
// Main thread; owned by MainController, which it must not outlive.
#pragma once

#include "remote/CommandHost.h"

class MainController;
class MainWindowView;

class ControllerCommandHost : public CommandHost {
public:
    ControllerCommandHost(MainController& controller, MainWindowView& view)
        : controller(controller)
        , view(view)
    {
    }

    void setBroadcasting(bool broadcasting) override;
    void setLiveImageStatus(bool broadcasting) override;
    int cameraCount() const override;
    int selectedCameraIndex() const override;
    void selectCameraIndex(int index) override;
    void setSelectedDevice(int index) override;
    void setBroadcastNameLabel(const QString& name) override;
    void setOnline(bool online) override;
    void setStatusLamp(bool on) override;
    bool statusPanelVisible() const override;
    std::optional<QPoint> mainWindowOrigin() const override;
    void showStatusPanelAt(const QPoint& origin) override;
    void terminate() override;

private:
    MainController& controller;
    MainWindowView& view;
};
