/*
 * Ties the bus to the frame grabber: image requests become delayed grabs whose JPEGs end in the
 * matching sink, and camera states tell the grabber whether a missing frame belongs to an outage.
 */
#include "capture/FramePath.h"

#include "capture/CameraStatus.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"

FramePath::FramePath(const Environment& environment, Sinks sinks)
    : bus(environment.bus)
    , frameGrabber(
          frame, environment.settings, environment.scheduler, environment.timestamp, environment.stampRect)
{
    frameGrabber.setLiveImageSink(std::move(sinks.liveImage));
    frameGrabber.setArchiveSink(std::move(sinks.archive));
    bus.addObserver(this, QString::fromLatin1(Keys::NOTIF_REQ_IMG),
        [this](const Notification&) { frameGrabber.imageRequest(); });
    bus.addObserver(this, QString::fromLatin1(Keys::NOTIF_REQ_ARC_IMG),
        [this](const Notification&) { frameGrabber.archiveImageRequest(); });
    bus.addObserver(this, QString::fromLatin1(Keys::CAMERA_STATE_DID_CHANGE), [this](const Notification& n) {
        const auto status = n.object.value<CameraStatus>();
        frameGrabber.setCameraUnavailable(status.state == CameraStatus::State::Unavailable);
    });
}

FramePath::~FramePath()
{
    // The observers capture this object, so they are removed before the grabber they call is
    // destroyed with the other members.
    bus.removeObserver(this);
}
