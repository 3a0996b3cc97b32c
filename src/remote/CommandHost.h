// What the command protocol may read and change in the main controller and
// its windows. Main thread; implemented over MainController by ControllerCommandHost.
#pragma once

#include <QString>

class CommandHost {
public:
    virtual ~CommandHost() = default;

    virtual void setBroadcasting(bool broadcasting) = 0;
    // The live-image uploader's status; nothing before the web services start.
    virtual void setLiveImageStatus(bool broadcasting) = 0;

    // The camera pop-up: its entries and selected entry.
    virtual int cameraCount() const = 0;
    virtual int selectedCameraIndex() const = 0;
    virtual void selectCameraIndex(int index) = 0;
    // Opens the camera selected in the pop-up.
    virtual void setSelectedDevice(int index) = 0;

    virtual void setBroadcastNameLabel(const QString& name) = 0;

    // The online flag and the online lamp.
    virtual void setOnline(bool online) = 0;
    virtual void setStatusLamp(bool on) = 0;

    virtual bool statusPanelVisible() const = 0;
    // At its place beside the main window; key and in front.
    virtual void showStatusPanel() = 0;

    // Ends the application normally.
    virtual void terminate() = 0;
};
