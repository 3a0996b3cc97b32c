#include "capture/CameraStatus.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"

#include <QVariantMap>

namespace CameraStatus {

void post(NotificationBus& bus, State state, const QString& name, const QString& reason)
{
    const char* text = state == State::Live ? "live" : state == State::Opening ? "opening" : "unavailable";
    bus.post(QString::fromLatin1(Keys::NOTIF_CAMERA_STAT),
        QVariantMap { { QStringLiteral("state"), QString::fromLatin1(text) }, { QStringLiteral("name"), name },
            { QStringLiteral("reason"), reason } });
}

} // namespace CameraStatus
