// The station's objects as the command protocol reaches them: the flags, the
// main window, the other windows, the live-image client, the camera list and
// the capture. Main thread; owned by MainController, which it must not outlive.
#pragma once

#include "remote/CommandHost.h"

class AppWindows;
class CameraList;
class CaptureControl;
class MainWindowView;
struct StationState;
struct WebServices;

class ControllerCommandHost : public CommandHost {
public:
    struct Links {
        StationState& state;
        MainWindowView& view;
        // The other windows; may be null.
        AppWindows* windows;
        // The live-image client among them is null until the services start.
        WebServices& services;
        CameraList& cameras;
        // Null without a capture layer.
        CaptureControl* capture;
    };

    explicit ControllerCommandHost(Links links)
        : links(std::move(links))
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
    void showStatusPanel() override;
    void terminate() override;

private:
    Links links;
};
