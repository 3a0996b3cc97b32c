// The main controller and its windows as the command protocol reaches them.
// Main thread; owned by MainController, which it must not outlive.
#pragma once

#include "remote/CommandHost.h"

#include <functional>

class AppWindows;
class LiveImageApi;
class MainWindowView;
struct StationState;

class ControllerCommandHost : public CommandHost {
public:
    struct Links {
        StationState& state;
        MainWindowView& view;
        // The other windows; may be null.
        AppWindows* windows;
        // The live-image client; null until the services start.
        std::function<LiveImageApi*()> liveImage;
        std::function<int()> cameraCount;
        std::function<void(int)> openCamera;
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
