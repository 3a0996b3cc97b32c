// The windows of a headless station: none. The controller still speaks to a
// main window, and this one keeps what it is told (the camera names and the
// chosen entry, the lamps) without a widget, so a headless station needs no
// widget toolkit, no style and no backing store. Closing it is quitting.
// Main thread.
#pragma once

#include "app/AppWindows.h"
#include "app/MainWindowView.h"
#include "app/WindowFactory.h"
#include "app/WindowSet.h"
#include "capture/FrameSource.h"

class HeadlessWindows : public WindowSet {
public:
    MainWindowView& mainWindow() override { return view; }
    AppWindows& appWindows() override { return others; }
    WindowFactory& launchWindows() override { return launches; }
    void attach(const WindowSetLinks&) override { }

    static WindowSetFactory factory();

private:
    class View : public MainWindowView {
    public:
        void setEvents(MainWindowEvents* receiver) override { events = receiver; }
        void centre() override { }
        void applyWindowBackground() override { }
        void show() override { }
        void closeWindow() override;
        void setBroadcastName(const QString&) override { }
        void setStatusLamp(bool on) override { status = on; }
        bool statusLamp() const override { return status; }
        void setDirectStatusLamp(bool on) override { directStatus = on; }
        bool directStatusLamp() const override { return directStatus; }
        void setLiveMark(bool on) override { live = on; }
        bool liveMark() const override { return live; }
        void setStatusButtonTitleColor(const QColor&) override { }
        void setCameraNames(const QStringList& names) override;
        int selectedCameraIndex() const override { return selected; }
        void selectCamera(int index) override;
        // The picture's own size: the stamps are laid out for it as for a
        // window's preview.
        QRect captureViewFrame() const override { return QRect(QPoint(), FrameSource::pictureSize); }
        void setPreviewImage(const QImage&) override { }

    private:
        MainWindowEvents* events = nullptr;
        bool closed = false;
        bool status = false;
        bool directStatus = false;
        bool live = false;
        int cameraCount = 0;
        int selected = -1;
    };
    // Nothing to show: the set-up a headless station needs is checked before it runs.
    class Others : public AppWindows {
    public:
        void closePreferencesWindow() override { }
        void showMainWindow() override { }
        bool statusPanelVisible() const override { return false; }
        void showStatusPanel() override { }
        void closeStatusPanel() override { }
    };
    class Launches : public WindowFactory {
    public:
        void createLoginWindow() override { }
        void createFirstRunWizard() override { }
    };

    View view;
    Others others;
    Launches launches;
};
