#include "app/ControllerCommandHost.h"

#include "app/AppWindows.h"
#include "app/MainController.h"
#include "service/WebServiceApis.h"

#include <QCoreApplication>

void ControllerCommandHost::setBroadcasting(bool broadcasting) { controller.setBroadcasting(broadcasting); }

void ControllerCommandHost::setLiveImageStatus(bool broadcasting)
{
    if (LiveImageApi* liveImage = controller.reflector())
        liveImage->setStatus(broadcasting);
}

int ControllerCommandHost::cameraCount() const { return controller.videoDevices().size(); }

int ControllerCommandHost::selectedCameraIndex() const
{
    return view.selectedCameraIndex();
}

void ControllerCommandHost::selectCameraIndex(int index) { view.selectCamera(index); }

void ControllerCommandHost::setSelectedDevice(int index) { controller.setSelectedDevice(index); }

void ControllerCommandHost::setBroadcastNameLabel(const QString& name) { view.setBroadcastName(name); }

void ControllerCommandHost::setOnline(bool online) { controller.setOnline(online); }

void ControllerCommandHost::setStatusLamp(bool on) { view.setStatusLamp(on); }

bool ControllerCommandHost::statusPanelVisible() const
{
    const AppWindows* windows = controller.environment().windows;
    return windows && windows->statusPanelVisible();
}

std::optional<QPoint> ControllerCommandHost::mainWindowOrigin() const
{
    return view.frameOrigin();
}

void ControllerCommandHost::showStatusPanelAt(const QPoint& origin)
{
    if (AppWindows* windows = controller.environment().windows)
        windows->showStatusPanelAt(origin);
}

void ControllerCommandHost::terminate()
{
    // The normal way out: the main window closes (the camera list is saved),
    // then the event loop ends and the delegate's termination runs.
    view.closeWindow();
    QCoreApplication::quit();
}
