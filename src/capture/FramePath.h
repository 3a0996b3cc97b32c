// The way of a camera frame out of the station: holds the current frame and
// the grabber, answers the two frame requests of the bus (NOTIF_REQ_IMG for
// the live image, NOTIF_REQ_ARC_IMG for the archive) and hands each JPEG to
// the sink of the client that asked. It follows the camera's state, so an
// outage is told once in the log, not at every retry of a grab. Main thread, except the current frame's
// swap and previewImage (streaming thread). Owned by the main controller.
#pragma once

#include "capture/CurrentFrame.h"
#include "capture/FrameGrabber.h"

#include <QImage>
#include <QRectF>

class NotificationBus;
class Scheduler;
class SettingsStore;
class TimestampText;

class FramePath {
public:
    // Where the JPEGs of the two uploads go: the clients' sendImage.
    struct Sinks {
        FrameGrabber::JpegSink liveImage;
        FrameGrabber::JpegSink archive;
    };
    struct Environment {
        const SettingsStore& settings;
        NotificationBus& bus;
        Scheduler& scheduler;
        const TimestampText& timestamp;
        // The preview's rectangle, which sizes every stamp.
        QRectF stampRect;
    };

    // Observes the two frame requests from now on.
    FramePath(const Environment& environment, Sinks sinks);
    ~FramePath();
    FramePath(const FramePath&) = delete;
    FramePath& operator=(const FramePath&) = delete;

    CurrentFrame& currentFrame() { return frame; }
    FrameGrabber& grabber() { return frameGrabber; }
    // The current picture as JPEG for the local server; none without a frame.
    std::optional<QByteArray> captureImageData() { return frameGrabber.captureImageData(); }
    // What the preview shows for a camera frame (stamped when stamping is on).
    QImage previewImage(const FramePtr& frame)
    {
        return frameGrabber.previewImage(FrameGrabber::wrap(frame));
    }

private:
    NotificationBus& bus;
    CurrentFrame frame;
    FrameGrabber frameGrabber;
};
