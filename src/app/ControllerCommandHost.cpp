/*
 * Carries commands into the station by forwarding them to the objects held in links, keeping no
 * state of its own. Flags go into the shared StationState, while the name label, the lamp and the
 * camera choice go to the main window. The links that may be null are tested at the call, and a
 * command for a missing one does nothing or answers false.
 */
#include "app/ControllerCommandHost.h"

#include "app/AppWindows.h"
#include "app/CameraList.h"
#include "app/MainWindowView.h"
#include "app/StationState.h"
#include "app/WebServices.h"
#include "capture/CaptureControl.h"

#include <QCoreApplication>

void ControllerCommandHost::setBroadcasting(bool broadcasting)
{
    links.state.broadcasting = broadcasting;
}

void ControllerCommandHost::setLiveImageStatus(bool broadcasting)
{
    // Looked up at call time, because the client appears only once the services start; a status
    // given before that is dropped here.
    if (links.services.liveImage)
        links.services.liveImage->setStatus(broadcasting);
}

int ControllerCommandHost::cameraCount() const
{
    return static_cast<int>(links.cameras.videoDevices().size());
}

int ControllerCommandHost::selectedCameraIndex() const
{
    return links.view.selectedCameraIndex();
}

void ControllerCommandHost::selectCameraIndex(int index)
{
    links.view.selectCamera(index);
}

void ControllerCommandHost::setSelectedDevice(int index)
{
    // Touches the capture alone, as selectCameraIndex touches the main window alone; neither calls
    // the other.
    if (links.capture)
        links.capture->setSelectedDevice(index);
}

void ControllerCommandHost::setBroadcastNameLabel(const QString& name)
{
    links.view.setBroadcastName(name);
}

void ControllerCommandHost::setOnline(bool online)
{
    links.state.online = online;
}

void ControllerCommandHost::setStatusLamp(bool on)
{
    links.view.setStatusLamp(on);
}

bool ControllerCommandHost::statusPanelVisible() const
{
    const AppWindows* windows = links.windows;
    return windows && windows->statusPanelVisible();
}

void ControllerCommandHost::showStatusPanel()
{
    if (AppWindows* windows = links.windows)
        windows->showStatusPanel();
}

void ControllerCommandHost::terminate()
{
    // The normal way out: the main window closes (the camera list is saved),
    // then the event loop ends and the delegate's termination runs.
    links.view.closeWindow();
    QCoreApplication::quit();
}
