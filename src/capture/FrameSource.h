// The only way out of the station for a camera picture: holds the current
// frame, fills the camera's privacy masks, stamps it and turns it into a
// 320 x 240 JPEG for whoever asks, the live image
// and the archive (after the grab delay, through a FrameRequest), the local
// server (at once), and the preview's stamp. Each consumer holds it directly.
// A grab that finds no frame says so once per outage, not at every retry.
// While paused every output gets the paused picture instead (the archive
// nothing), so no path can let a camera frame out. Main thread, except the
// current frame's swap and previewImage (streaming thread). Owned by the main
// controller.
#pragma once

#include "capture/CurrentFrame.h"
#include "capture/FrameRequest.h"
#include "capture/JpegEncoder.h"
#include "capture/MaskedJpegEncoder.h"
#include "capture/PrivacyMasks.h"
#include "capture/TimeStamper.h"
#include "platform/Scheduler.h"
#include "platform/SettingsFlag.h"
#include "platform/capture/Frame.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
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
    // The live stream's picture, made now; none without a frame; the paused
    // picture while paused. The one place the stream takes its pictures from,
    // so the stamp, the masks and the pause apply to it as to the others. The
    // upload's or the server's JPEG of the same frame with the same stamp and
    // masks is handed out again rather than encoded a second time.
    // `step` is the stream's time between pictures: the camera is asked for a
    // frame at least that often.
    std::optional<QByteArray> streamJpeg(std::chrono::milliseconds step = grabDelay);
    // What the preview shows for a camera frame: masked as viewers see it,
    // each mask outlined, stamped when stamping is on.
    QImage previewImage(const FramePtr& frame);

    // Paused: the live image and "/" get the paused picture, archive grabs
    // wait until the pause ends, the held frame is dropped.
    void setPaused(bool paused);
    bool paused() const { return pausing; }
    // Archive grabs wait while held (outside the archive's hours).
    void setArchiveHeld(bool held);
    // The paused picture as the preview shows it.
    QImage pausedImage();

    CurrentFrame& currentFrame() { return frame; }
    // Told each time a picture is asked for (a grab, the local server, the
    // stream), with how fresh the frame must be, so the camera delivers what
    // is needed; none by default.
    void setPictureWantedHandler(std::function<void(std::chrono::milliseconds within)> handler)
    {
        pictureWanted = std::move(handler);
    }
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
        PrivacyMaskList masks;
        QByteArray jpeg;
    };

    const SettingsStore& settings;
    NotificationBus& bus;
    Scheduler& scheduler;
    const TimestampText& timestamp;
    CurrentFrame frame;
    // SETTS_STAMP, looked up again only after the settings change.
    SettingsFlag stamping;
    PrivacyMasks masks;
    TimeStamper previewStamper;
    TimeStamper serverStamper;
    TimeStamper uploadStamper;
    TimeStamper streamStamper;
    // Each path fills its masks into a picture of its own, reused once dropped.
    QImage serverMasked;
    QImage uploadMasked;
    QImage streamMasked;
    JpegEncoder encoder;
    MaskedJpegEncoder maskedEncoder;
    // Every grab stays here until its JPEG is handed over or it is cancelled.
    std::list<std::shared_ptr<FrameRequest::Grab>> grabs;
    unsigned lastTicket = 0;
    std::optional<CachedJpeg> serverCache;
    std::optional<CachedJpeg> uploadCache;
    std::optional<CachedJpeg> streamCache;
    // Whether the grab that finds no frame has said so since the last frame.
    bool outageTold = false;
    std::atomic<bool> pausing { false };
    bool archiveHeld = false;
    // The paused picture for the station name it shows; previewImage reads
    // it on the streaming thread.
    std::mutex pausedLock;
    QString pausedName;
    QImage pausedPicture;
    QByteArray pausedJpeg;
    std::function<void(std::chrono::milliseconds)> pictureWanted;

    void schedule(FrameRequest::Grab& grab);
    void grabFired(FrameRequest::Grab* grab);
    void drop(FrameRequest::Grab* grab);
    void hand(FrameRequest::Grab* grab, const QByteArray& jpeg);
    bool withheld(Consumer consumer) const;
    void releaseWithheld();
    // The paused picture drawn for the current station name.
    QByteArray pausedUpload();
    void cameraStateChanged();
    // The text to stamp with, or none when stamping is off.
    std::optional<QString> stampText() const;
    // The chosen camera's masks as now stored.
    PrivacyMaskList currentMasks() const;
    // The current frame as JPEG for one road: the bytes of the first of `reused`
    // that holds it with the same stamp and masks, else encoded with the road's
    // own copy and stamper and kept in `cache`; none while no frame has come or
    // when it cannot be encoded.
    std::optional<QByteArray> cachedJpeg(std::initializer_list<const std::optional<CachedJpeg>*> reused,
        std::optional<CachedJpeg>& cache, QImage& masked, TimeStamper& stamper);
    // The frame as JPEG: masked, stamped when `text` is given, at the picture
    // size; empty when it cannot be wrapped or encoded.
    QByteArray encodeFrame(const FramePtr& frame, const PrivacyMaskList& masks, QImage& masked,
        TimeStamper& stamper, const std::optional<QString>& text);
    // Wrapped, masked, stamped when `text` is given, and at the picture size;
    // null when the frame cannot be wrapped.
    static QImage prepare(const FramePtr& frame, const PrivacyMaskList& masks, QImage& masked,
        TimeStamper& stamper, const std::optional<QString>& text);
    static QImage toPictureSize(const QImage& image);
    static bool holds(const std::optional<CachedJpeg>& cache, const FramePtr& frame,
        const std::optional<QString>& text, const PrivacyMaskList& masks);
};

struct FrameRequest::Grab {
    FrameSource* source;
    FrameSource::Consumer consumer;
    FrameSource::JpegHandler handler;
    unsigned ticket;
    Timer timer;
};
