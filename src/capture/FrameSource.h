// The only way out of the station for a camera picture: holds the current
// frame and turns it into a 320 x 240 JPEG for whoever asks, the live image
// and the archive (after the grab delay, through a FrameRequest), the local
// server (at once), and the preview's stamp. Each consumer holds it directly.
// A grab that finds no frame says so once per outage, not at every retry. Main thread, except the current
// frame's swap and previewImage (streaming thread). Owned by the main controller.
#pragma once

#include "capture/CurrentFrame.h"
#include "capture/FrameRequest.h"
#include "capture/JpegEncoder.h"
#include "capture/TimeStamper.h"
#include "platform/Scheduler.h"
#include "platform/SettingsFlag.h"
#include "platform/capture/Frame.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class NotificationBus;
class SettingsStore;
class TimestampText;

class FrameSource {
public:
    static constexpr std::chrono::milliseconds grabDelay { 200 };
    static constexpr QSize pictureSize { 320, 240 };
    enum class Consumer { LiveImage, Archive };
    using JpegHandler = std::function<void(const QByteArray& jpeg)>;

    struct Environment {
        const SettingsStore& settings;
        NotificationBus& bus;
        Scheduler& scheduler;
        const TimestampText& timestamp;
        // The preview's rectangle, which sizes every stamp.
        QRectF stampRect;
    };

    explicit FrameSource(const Environment& environment);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // After the grab delay, the current picture as JPEG to `handler`; before
    // the first frame (or while the camera is away) the grab is tried again
    // after each delay, so an upload loop waiting for its frame never stalls.
    // An archive request while an archive grab still waits takes that grab
    // over: an outage does not pile up archive uploads for when the camera is
    // back.
    [[nodiscard]] FrameRequest requestJpeg(Consumer consumer, JpegHandler handler);
    // What a grab hands over, made now: the upload picture as JPEG; empty
    // when there is no frame or it cannot be encoded.
    QByteArray uploadJpeg();
    // The current picture as JPEG for the local server; none without a frame.
    std::optional<QByteArray> currentJpeg();
    // What the preview shows for a camera frame (stamped when stamping is on).
    QImage previewImage(const FramePtr& frame);

    CurrentFrame& currentFrame() { return frame; }
    // Told each time a picture is asked for (a grab, the local server), so
    // the camera delivers what is needed; none by default.
    void setPictureWantedHandler(std::function<void()> handler) { pictureWanted = std::move(handler); }
    // Grabs waiting for their delay, cancelled ones not counted.
    int pendingGrabs() const { return static_cast<int>(grabs.size()); }

    // A frame wrapped as an image without copying its pixels; the image keeps
    // the frame alive.
    static QImage wrap(const FramePtr& frame);

private:
    friend class FrameRequest;
    struct CachedJpeg {
        std::weak_ptr<const Frame> frame;
        std::optional<QString> stampText;
        QByteArray jpeg;
    };

    NotificationBus& bus;
    Scheduler& scheduler;
    const TimestampText& timestamp;
    CurrentFrame frame;
    // SETTS_STAMP, looked up again only after the settings change.
    SettingsFlag stamping;
    TimeStamper previewStamper;
    TimeStamper serverStamper;
    TimeStamper uploadStamper;
    JpegEncoder encoder;
    // Every grab stays here until its JPEG is handed over or it is cancelled.
    std::list<std::shared_ptr<FrameRequest::Grab>> grabs;
    unsigned lastTicket = 0;
    std::optional<CachedJpeg> serverCache;
    // Whether the grab that finds no frame has said so since the last frame.
    bool outageTold = false;
    std::function<void()> pictureWanted;

    void schedule(FrameRequest::Grab& grab);
    void grabFired(FrameRequest::Grab* grab);
    void drop(FrameRequest::Grab* grab);
    void cameraStateChanged();
    // The text to stamp with, or none when stamping is off.
    std::optional<QString> stampText() const;
    // Wrapped, stamped when `text` is given, and at the picture size; null
    // when the frame cannot be wrapped.
    static QImage prepare(const FramePtr& frame, TimeStamper& stamper, const std::optional<QString>& text);
    static QImage toPictureSize(const QImage& image);
};

struct FrameRequest::Grab {
    FrameSource* source;
    FrameSource::Consumer consumer;
    FrameSource::JpegHandler handler;
    unsigned ticket;
    Timer timer;
};
