// The camera list and the pop-up's names: loads them at start-up and applies
// the additions, deletions and renamings that the wizards and the preferences
// window announce (NOTIF_CAM_ADD, NOTIF_CAM_DELETE, NOTIF_CAM_EDIT and
// NOTIF_CAM_MASKS, observed from construction to destruction). Main thread; owned by MainController.
#pragma once

#include "capture/CameraData.h"

#include <QStringList>
#include <QVariantMap>

class CaptureControl;
class MainWindowView;
class NotificationBus;
class SettingsStore;
class StationStart;
struct Notification;
struct StationState;
struct WebServices;

class CameraList {
public:
    struct Links {
        // The stored list; the capture control opens its cameras from it.
        CameraData& cameras;
        // Opens an added camera; null without a capture layer.
        CaptureControl* capture;
        // The first camera listed lets the services start or resume.
        StationStart& start;
        // Suspended when the last camera goes, told of every change.
        WebServices& services;
        // The online flag, cleared with the last camera.
        StationState& state;
        // Shows the names in its camera pop-up.
        MainWindowView& view;
        SettingsStore& settings;
        NotificationBus& bus;
    };

    explicit CameraList(const Links& links);
    ~CameraList();
    CameraList(const CameraList&) = delete;
    CameraList& operator=(const CameraList&) = delete;

    // Reads the stored list: names, states and, after the first run, the monikers.
    void load();

    const QStringList& videoDevices() const { return deviceNames; }
    bool hasCameras() const { return !deviceNames.isEmpty(); }
    // Replaces the pop-up's names, announced to the pop-up.
    void setVideoDevices(const QStringList& names);
    CameraData& cameraData() { return cameras; }
    const CameraData& cameraData() const { return cameras; }

    void addToCameraList(const Notification& notification);
    void deleteFromCameraList(const Notification& notification);
    void editCameraList(const Notification& notification);
    // Keeps the row's masks in its camera's entry and saves the list at once,
    // so the frame source hides the new areas from the next frame on.
    void editCameraMasks(const Notification& notification);

private:
    Links links;
    CameraData& cameras;
    QStringList deviceNames;

    QString lengthsText() const;
    void openSelectedCamera();
    void saveSettingsHeartbeat();
    // The payload's row when it names an entry of the pop-up; logs otherwise.
    bool rowOf(const QVariantMap& payload, const char* operation, int* row) const;
    void lastCameraGone();
};
