#include "capture/FramePath.h"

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
}

FramePath::~FramePath()
{
    bus.removeObserver(this);
}
