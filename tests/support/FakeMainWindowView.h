// MainWindowView, AppWindows and WindowFactory for tests: every call is recorded; closing
// runs the window-close event as the real window does.
#pragma once

#include "app/AppWindows.h"
#include "app/MainWindowView.h"
#include "app/WindowFactory.h"

#include <QMutex>

#include <atomic>

// Keeps what the controller sets on its main window in public fields, so a test reads values back
// instead of inspecting widgets. The lamp, mark and camera getters return the same fields the
// setters write, and a test may preset them. Closing calls back into the registered receiver, and
// the preview image sits behind a mutex because it arrives from another thread. The two smaller
// fakes further down keep counts and one visibility flag, and create no windows.
class FakeMainWindowView : public MainWindowView {
public:
    // Not owned. Null until setEvents() is called, and closeWindow() then only counts.
    MainWindowEvents* events = nullptr;
    bool centred = false;
    bool background = false;
    bool shown = false;
    int closeCount = 0;
    QString broadcastName;
    int broadcastNameChanges = 0;
    bool status = false;
    bool directStatus = false;
    bool live = false;
    QColor statusButtonTitle;
    QStringList cameraNames;
    int selected = -1;
    QRect captureFrame { 0, 0, 320, 240 };
    // Counted and kept on the streaming thread; read lastPreview() elsewhere.
    std::atomic<int> previewImages { 0 };
    QImage lastPreview() const
    {
        QMutexLocker lock(&previewMutex);
        return preview;
    }

    // What the controller asked to be told when the preview is seen or not.
    std::function<void(bool seen)> previewSeen;

    void setEvents(MainWindowEvents* receiver) override { events = receiver; }
    void setPreviewSeenHandler(std::function<void(bool seen)> handler) override
    {
        previewSeen = std::move(handler);
    }
    void centre() override { centred = true; }
    void applyWindowBackground() override { background = true; }
    void show() override { shown = true; }
    void closeWindow() override
    {
        // Counted before the event goes out, so a receiver reading closeCount inside
        // windowWillClose() finds this close included.
        ++closeCount;
        if (events)
            events->windowWillClose();
    }
    void setBroadcastName(const QString& name) override
    {
        broadcastName = name;
        // Counts calls, not differences: setting the same name twice adds two, which exposes
        // needless updates.
        ++broadcastNameChanges;
    }
    void setStatusLamp(bool on) override { status = on; }
    bool statusLamp() const override { return status; }
    void setDirectStatusLamp(bool on) override { directStatus = on; }
    bool directStatusLamp() const override { return directStatus; }
    void setLiveMark(bool on) override { live = on; }
    bool liveMark() const override { return live; }
    void setStatusButtonTitleColor(const QColor& color) override { statusButtonTitle = color; }
    void setCameraNames(const QStringList& names) override
    {
        cameraNames = names;
        // Keeps the selection inside the new list. With camera 2 selected and two names left, 2 >=
        // 2 moves it to 0; an empty list gives -1. A selection of -1 stays -1 when names arrive,
        // so nothing is picked on its own.
        if (selected >= names.size())
            selected = names.isEmpty() ? -1 : 0;
    }
    int selectedCameraIndex() const override { return selected; }
    void selectCamera(int index) override { selected = index; }
    QRect captureViewFrame() const override { return captureFrame; }
    void setPreviewImage(const QImage& image) override
    {
        QMutexLocker lock(&previewMutex);
        preview = image;
        // Raised after the image is stored, so a test that has seen the count reach 3 gets the
        // third image or a later one from lastPreview().
        ++previewImages;
    }

private:
    // Mutable so that the const lastPreview() can lock it.
    mutable QMutex previewMutex;
    QImage preview;
};

class FakeAppWindows : public AppWindows {
public:
    int preferencesClosed = 0;
    int mainWindowShown = 0;
    bool statusVisible = false;

    void closePreferencesWindow() override { ++preferencesClosed; }
    void showMainWindow() override { ++mainWindowShown; }
    bool statusPanelVisible() const override { return statusVisible; }
    void showStatusPanel() override { statusVisible = true; }
    void closeStatusPanel() override { statusVisible = false; }
};

class FakeWindowFactory : public WindowFactory {
public:
    int loginWindows = 0;
    int firstRunWizards = 0;
    void createLoginWindow() override { ++loginWindows; }
    void createFirstRunWizard() override { ++firstRunWizards; }
};
