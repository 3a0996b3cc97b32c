/*
 * Carries out the protocol's commands by passing them on to what Links refers to. Plain station
 * flags are written straight into the shared StationState; labels, lamp and selection go to the
 * main view; the camera count, opening a camera and the live-image client go through callbacks.
 * Those three callbacks are called unchecked, so they must be set when the host is built, since
 * calling an empty std::function throws.
 */
#include "app/ControllerCommandHost.h"

#include "app/AppWindows.h"
#include "app/MainWindowView.h"
#include "app/StationState.h"
#include "service/WebServiceApis.h"

#include <QCoreApplication>

void ControllerCommandHost::setBroadcasting(bool broadcasting) { links.state.broadcasting = broadcasting; }

void ControllerCommandHost::setLiveImageStatus(bool broadcasting)
{
    // Asked for anew at each call, because the client appears only once the services start. Until
    // then the status is dropped, not kept for later.
    if (LiveImageApi* liveImage = links.liveImage())
        liveImage->setStatus(broadcasting);
}

int ControllerCommandHost::cameraCount() const { return links.cameraCount(); }

int ControllerCommandHost::selectedCameraIndex() const
{
    return links.view.selectedCameraIndex();
}

void ControllerCommandHost::selectCameraIndex(int index) { links.view.selectCamera(index); }

// Opens the camera through the callback and leaves the view's selection alone; selectCameraIndex()
// does the reverse.
void ControllerCommandHost::setSelectedDevice(int index) { links.openCamera(index); }

void ControllerCommandHost::setBroadcastNameLabel(const QString& name) { links.view.setBroadcastName(name); }

void ControllerCommandHost::setOnline(bool online) { links.state.online = online; }

void ControllerCommandHost::setStatusLamp(bool on) { links.view.setStatusLamp(on); }

bool ControllerCommandHost::statusPanelVisible() const
{
    const AppWindows* windows = links.windows;
    return windows && windows->statusPanelVisible();
}

void ControllerCommandHost::showStatusPanel()
{
    if (AppWindows* windows = links.windows)
        windows->showStatusPanelBeside(links.view.frameOrigin());
}

void ControllerCommandHost::terminate()
{
    // The normal way out: the main window closes (the camera list is saved),
    // then the event loop ends and the delegate's termination runs.
    links.view.closeWindow();
    QCoreApplication::quit();
}
