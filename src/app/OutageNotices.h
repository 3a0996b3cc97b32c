// Which desktop notifications the station's state calls for: offline for
// more than a minute, back online, camera lost, camera back. None while a
// window already shows the same alert; a "back" notice only follows a notice
// that said it was gone. Main thread.
#pragma once

#include "platform/Scheduler.h"

#include <QObject>

#include <functional>

class DesktopNotifications;
class StationPresence;

class OutageNotices : public QObject {
    Q_OBJECT
public:
    enum class Alert { Offline, CameraLost };
    using ShownInWindow = std::function<bool(Alert)>;
    static constexpr std::chrono::minutes offlineGrace { 1 };

    OutageNotices(StationPresence& presence, DesktopNotifications& notifications, Scheduler& scheduler,
        ShownInWindow shownInWindow);
    ~OutageNotices() override;

private:
    StationPresence& presence;
    DesktopNotifications& notifications;
    Scheduler& scheduler;
    ShownInWindow shownInWindow;
    Timer offlineTimer;
    bool wasOnline = false;
    bool toldOffline = false;
    bool cameraWasAvailable = true;
    bool toldCameraLost = false;

    void update();
    void followOnline();
    void followCamera();
    void offlineTooLong();
    bool shown(Alert alert) const;
};
