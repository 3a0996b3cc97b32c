// The main window as MainController sees it: the controls it sets and the
// events it answers. The Qt form in ui implements it; tests use a fake.
// Main thread, except setPreviewImage. Owned by whoever builds the window.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <functional>

class QWidget;

// What the window tells its controller. The controller registers itself.
class MainWindowEvents {
public:
    virtual ~MainWindowEvents() = default;
    // The window is about to close (the user, closeWindow(), or a signal).
    virtual void windowWillClose() = 0;
    // The user picked another entry in the camera pop-up.
    virtual void cameraSelectionChanged(int index) = 0;
};

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    virtual void setEvents(MainWindowEvents* events) = 0;

    // Centres the window on its screen and gives it the dark background.
    virtual void centre() = 0;
    virtual void applyWindowBackground() = 0;
    virtual void show() = 0;
    // Closes the window the normal way (windowWillClose runs).
    virtual void closeWindow() = 0;

    virtual void setBroadcastName(const QString& name) = 0;
    // chkStatus: services up and the XMPP session online.
    virtual void setStatusLamp(bool on) = 0;
    virtual bool statusLamp() const = 0;
    // chkDirectStatus: the last reachability check succeeded.
    virtual void setDirectStatusLamp(bool on) = 0;
    virtual bool directStatusLamp() const = 0;
    // The Live mark beside the lamps: live frames are going up.
    virtual void setLiveMark(bool on) = 0;
    virtual bool liveMark() const = 0;
    // butStatus's title colour.
    virtual void setStatusButtonTitleColor(const QColor& color) = 0;

    // cboCameras: the names shown and the selected entry (-1 for none).
    virtual void setCameraNames(const QStringList& names) = 0;
    virtual int selectedCameraIndex() const = 0;
    virtual void selectCamera(int index) = 0;

    // captureView: its frame rectangle (all zero when there is none) and the
    // picture it shows. setPreviewImage may be called from any thread.
    virtual QRect captureViewFrame() const = 0;
    virtual void setPreviewImage(const QImage& image) = 0;
    // Told, on the main thread, each time the preview starts or stops being
    // seen; a view with no preview on a screen never calls it (never seen).
    virtual void setPreviewSeenHandler(std::function<void(bool seen)> handler) { (void)handler; }
    // The window that carries error sheets; null when there is no real one.
    virtual QWidget* sheetWindow() const { return nullptr; }
};
