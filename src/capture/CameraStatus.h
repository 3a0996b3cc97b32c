// Posts the camera's state (NOTIF_CAMERA_STAT) for whoever reports on the
// station's health. Main thread.
#pragma once

#include <QString>

class NotificationBus;

namespace CameraStatus {
enum class State { Opening, Live, Unavailable };
void post(NotificationBus& bus, State state, const QString& name, const QString& reason = {});
} // namespace CameraStatus
