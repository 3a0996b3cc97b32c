/*
 * Keeps a few flags in step with the bus and emits changed() when one of them really changes. Most
 * flags are taken straight from a notification; broadcasting is read through the given function,
 * by a queued call after a command has arrived.
 */
#include "app/StationPresence.h"

#include "capture/CameraStatus.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"

StationPresence::StationPresence(NotificationBus& bus, std::function<bool()> broadcasting, bool paused)
    : bus(bus)
    , readBroadcasting(std::move(broadcasting))
    , paused_(paused)
{
    bus.addObserver(this, Keys::NOTIF_VERIFIED, [this](const Notification&) { set(signedIn_, true); });
    bus.addObserver(this, Keys::NOTIF_NOT_VERIFIED, [this](const Notification&) { set(signedIn_, false); });
    // Going online withdraws the sign-in offer first, so a slot that sees online() true no longer
    // sees the offer.
    bus.addObserver(this, Keys::NOTIF_XMPP_STAT, [this](const Notification& n) {
        if (n.object.toBool())
            set(signInOffered_, false);
        set(online_, n.object.toBool());
    });
    // Only the reason "conflict" raises the offer; an error with another reason or none takes it
    // back.
    bus.addObserver(this, Keys::NOTIF_XMPP_ERROR, [this](const Notification& n) {
        set(signInOffered_,
            n.object.toMap().value(QStringLiteral("reason")).toString() == QLatin1String("conflict"));
    });
    bus.addObserver(this, Keys::CAMERA_STATE_DID_CHANGE, [this](const Notification& n) {
        // A camera being opened again is not back until its frames flow.
        const auto status = n.object.value<CameraStatus>();
        // Opening leaves the flag alone: unavailable, opening, then another state gives false,
        // false, true.
        if (status.state != CameraStatus::State::Opening)
            setCameraAvailable(status.state != CameraStatus::State::Unavailable);
    });
    bus.addObserver(this, Keys::PAUSE_DID_CHANGE, [this](const Notification& n) {
        set(paused_, n.object.toMap().value(QStringLiteral("paused")).toBool());
    });
    // The command is carried out by another observer of the same post; the
    // flag is read once that post is over, whatever the observers' order.
    for (const char* command : { Keys::NOTIF_XMPP_MSG, Keys::NOTIF_HTTP_COMMANDS }) {
        bus.addObserver(this, command, [this](const Notification&) {
            QMetaObject::invokeMethod(this, &StationPresence::refreshBroadcasting, Qt::QueuedConnection);
        });
    }
}

StationPresence::~StationPresence()
{
    bus.removeObserver(this);
}

void StationPresence::setCameraAvailable(bool available)
{
    set(cameraAvailable_, available);
}

void StationPresence::set(bool& flag, bool value)
{
    if (flag == value)
        return;
    // Written before the signal, so slots read the new value.
    flag = value;
    emit changed();
}

void StationPresence::refreshBroadcasting()
{
    // Without a reader the flag keeps its initial false.
    if (readBroadcasting)
        set(broadcasting_, readBroadcasting());
}
