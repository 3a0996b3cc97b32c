// What the capture control needs from the main controller: the camera pop-up,
// the names it shows, the camera list and the window that carries sheets.
// Main thread. Implemented by the main controller.
#pragma once

#include <QStringList>

class CameraData;
class QWidget;

class CaptureHost {
public:
    virtual ~CaptureHost() = default;
    // The pop-up's selected index; -1 when nothing is selected.
    virtual int selectedCameraIndex() const = 0;
    virtual const QStringList& videoDevices() const = 0;
    // Replaces the pop-up's names, announced to the pop-up.
    virtual void setVideoDevices(const QStringList& names) = 0;
    virtual CameraData& cameraData() = 0;
    // The main window for error sheets; may be null.
    virtual QWidget* sheetWindow() const = 0;
};
