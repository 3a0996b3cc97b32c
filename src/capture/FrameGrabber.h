// Turns the current camera frame into a 320 x 240 JPEG when someone asks: the
// live-image and archive uploads (after a 0.2 s delay), the local server, and
// the stamp on the preview. Main thread, except previewImage(), which runs on
// the preview's thread. Owned by the main controller.
#pragma once

#include "capture/JpegEncoder.h"
#include "capture/TimeStamper.h"
#include "platform/Scheduler.h"
#include "platform/SettingsFlag.h"
#include "platform/capture/Frame.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class CurrentFrame;
class SettingsStore;
class TimestampText;

class FrameGrabber {
public:
    static constexpr std::chrono::milliseconds grabDelay { 200 };
    static constexpr QSize pictureSize { 320, 240 };
    using JpegSink = std::function<void(const QByteArray& jpeg)>;

    // `stampRect` is the preview's rectangle, which sizes every stamp.
    FrameGrabber(const CurrentFrame& frame, const SettingsStore& settings, Scheduler& scheduler,
        const TimestampText& timestamp, const QRectF& stampRect);
    ~FrameGrabber();

    // Where the JPEGs of the two upload paths go (the clients' sendImage).
    void setLiveImageSink(JpegSink sink) { liveSink = std::move(sink); }
    void setArchiveSink(JpegSink sink) { archiveSink = std::move(sink); }

    void imageRequest();
    // A request while an archive grab still waits for its frame is that one's:
    // an outage does not pile up archive uploads for when the camera is back.
    void archiveImageRequest();
    void captureFrame(bool forArchive);
    // False when the picture could not be encoded.
    bool sendImage(const QImage& picture, bool toArchive);
    // The current picture for the local server; none before the first frame.
    std::optional<QByteArray> captureImageData();
    // The preview's display hook: the image the preview is to show instead.
    QImage previewImage(const QImage& image);

    // Grab timers scheduled and not yet fired.
    int pendingGrabs() const;
    // While the camera is unavailable a grab that finds no frame says so
    // once, not at every retry.
    void setCameraUnavailable(bool unavailable);

    // A frame wrapped as an image without copying its pixels; the image keeps
    // the frame alive.
    static QImage wrap(const FramePtr& frame);

private:
    struct CachedJpeg {
        std::weak_ptr<const Frame> frame;
        std::optional<QString> stampText;
        QByteArray jpeg;
    };

    const CurrentFrame& currentFrame;
    // SETTS_STAMP, looked up again only after the settings change.
    SettingsFlag stamping;
    Scheduler& scheduler;
    const TimestampText& timestamp;
    TimeStamper previewStamper;
    TimeStamper serverStamper;
    TimeStamper uploadStamper;
    JpegEncoder encoder;
    JpegSink liveSink;
    JpegSink archiveSink;
    struct PendingGrab {
        Timer timer;
        bool forArchive;
    };
    // Every grab timer stays owned until it has fired; imageTimer is the latest.
    std::list<PendingGrab> grabTimers;
    TimerHandle* imageTimer = nullptr;
    std::optional<CachedJpeg> serverCache;
    bool cameraUnavailable = false;
    bool outageTold = false;

    void scheduleGrab(bool forArchive);
    void getImage(TimerHandle* timer);
    void getArchive(TimerHandle* timer);
    void dropTimer(TimerHandle* timer);
    // The text to stamp with, or none when stamping is off.
    std::optional<QString> stampText() const;
    // Wrapped, stamped when `text` is given, and at the picture size; null
    // when the frame cannot be wrapped.
    static QImage prepare(const FramePtr& frame, TimeStamper& stamper, const std::optional<QString>& text);
    static QImage toPictureSize(const QImage& image);
};
