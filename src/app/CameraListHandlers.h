// Applies the additions, deletions and renamings that the wizards and the
// preferences window announce to the pop-up's names and the camera list.
// Main thread; owned by MainController, which routes the notifications here.
#pragma once

#include <QVariantMap>

class CameraListHost;
class SettingsStore;
struct Notification;
struct StationState;

class CameraListHandlers {
public:
    // `state` tells whether a camera is listed.
    CameraListHandlers(CameraListHost& host, StationState& state, SettingsStore& settings);

    void addToCameraList(const Notification& notification);
    void deleteFromCameraList(const Notification& notification);
    void editCameraList(const Notification& notification);

private:
    CameraListHost& host;
    StationState& state;
    SettingsStore& settings;

    void logLengths() const;
    // The payload's row when it names an entry of the pop-up; logs otherwise.
    bool rowOf(const QVariantMap& payload, const char* operation, int* row) const;
    void lastCameraGone();
};
