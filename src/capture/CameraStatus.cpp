/*
 * Gives a camera state its report word and posts the whole status on the bus inside a QVariant, so
 * an observer reads it back with value<CameraStatus>() and needs no access to the camera watch.
 */
#include "capture/CameraStatus.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"

#include <QVariant>

QString CameraStatus::stateName(State state)
{
    switch (state) {
    case State::Closed:
        return QStringLiteral("closed");
    case State::Opening:
        return QStringLiteral("opening");
    case State::Live:
        return QStringLiteral("live");
    case State::Unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

void CameraStatus::post(NotificationBus& bus, const void* sender) const
{
    bus.post(QString::fromLatin1(Keys::CAMERA_STATE_DID_CHANGE), QVariant::fromValue(*this), sender);
}
