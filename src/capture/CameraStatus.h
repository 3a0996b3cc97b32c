// Where the station's camera stands, as the camera watch posts it on the bus
// (Keys::CAMERA_STATE_DID_CHANGE) for whoever shows or reports it. A value.
#pragma once

#include <QMetaType>
#include <QString>

class NotificationBus;

struct CameraStatus {
    enum class State {
        Closed, // no camera chosen
        Opening, // chosen, no frame yet
        Live, // frames arrive
        Unavailable, // failed or gone; waiting for it to come back
    };
    State state = State::Closed;
    QString camera; // the camera's display name; empty when closed
    QString reason; // why it is unavailable; empty otherwise
    // How the live camera is opened (CaptureDevices::pipeWireRoute...);
    // empty when not known or not live.
    QString route;

    bool operator==(const CameraStatus& other) const
    {
        return state == other.state && camera == other.camera && reason == other.reason
            && route == other.route;
    }

    // "closed", "opening", "live" or "unavailable", as reports word it.
    static QString stateName(State state);
    void post(NotificationBus& bus, const void* sender = nullptr) const;
};

Q_DECLARE_METATYPE(CameraStatus)
