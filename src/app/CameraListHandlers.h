// Applies the additions, deletions and renamings that the wizards and the
// preferences window announce (NOTIF_CAM_ADD, NOTIF_CAM_DELETE, NOTIF_CAM_EDIT,
// observed from construction to destruction) to the pop-up's names and the
// camera list. Main thread; owned by MainController.
#pragma once

#include <QVariantMap>

class CameraListHost;
class NotificationBus;
class SettingsStore;
struct Notification;
struct StationState;

class CameraListHandlers {
public:
    // `state` tells whether a camera is listed.
    CameraListHandlers(
        CameraListHost& host, StationState& state, SettingsStore& settings, NotificationBus& bus);
    ~CameraListHandlers();
    CameraListHandlers(const CameraListHandlers&) = delete;
    CameraListHandlers& operator=(const CameraListHandlers&) = delete;

    void addToCameraList(const Notification& notification);
    void deleteFromCameraList(const Notification& notification);
    void editCameraList(const Notification& notification);

private:
    CameraListHost& host;
    StationState& state;
    SettingsStore& settings;
    NotificationBus& bus;

    void logLengths() const;
    // The payload's row when it names an entry of the pop-up; logs otherwise.
    bool rowOf(const QVariantMap& payload, const char* operation, int* row) const;
    void lastCameraGone();
};
