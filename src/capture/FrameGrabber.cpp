#include "capture/FrameGrabber.h"

#include "capture/CurrentFrame.h"
#include "capture/TimestampText.h"
#include "platform/Keys.h"
#include "platform/Log.h"

#include <algorithm>

FrameGrabber::FrameGrabber(const CurrentFrame& frame, const SettingsStore& settings, Scheduler& scheduler,
    const TimestampText& timestamp, const QRectF& stampRect)
    : currentFrame(frame)
    , stamping(settings, QString::fromLatin1(Keys::SETTS_STAMP))
    , scheduler(scheduler)
    , timestamp(timestamp)
    , previewStamper(stampRect, QStringLiteral("addTimeStamp"))
    , serverStamper(stampRect, QStringLiteral("addTimeStamp2"))
    , uploadStamper(stampRect, QStringLiteral("addTimeStamp3"))
{
}

FrameGrabber::~FrameGrabber() = default;

QImage FrameGrabber::wrap(const FramePtr& frame)
{
    // The image holds its own reference to the frame until it is dropped.
    auto keep = std::make_unique<FramePtr>(frame);
    QImage image(
        frame->pixels, frame->width, frame->height, frame->stride, QImage::Format_ARGB32_Premultiplied,
        [](void* info) { delete static_cast<FramePtr*>(info); }, keep.get());
    // A frame Qt refuses (no pixels, a short stride) is never adopted.
    if (!image.isNull())
        keep.release();
    return image;
}

void FrameGrabber::imageRequest()
{
    Log::verbose(QStringLiteral("MainController: imageRequest: reflector image requested"));
    scheduleGrab(false);
}

void FrameGrabber::archiveImageRequest()
{
    Log::verbose(QStringLiteral("MainController: archiveImageRequest: archive image requested"));
    const bool waiting = std::any_of(
        grabTimers.begin(), grabTimers.end(), [](const PendingGrab& grab) { return grab.forArchive; });
    if (!waiting)
        scheduleGrab(true);
}

void FrameGrabber::scheduleGrab(bool forArchive)
{
    // The handler needs its own timer's identity; the handle exists only once
    // scheduling returns, so it is looked up through a shared slot.
    auto self = std::make_shared<TimerHandle*>(nullptr);
    Timer timer = scheduler.singleShot(grabDelay, [this, self, forArchive] {
        if (forArchive)
            getArchive(*self);
        else
            getImage(*self);
    });
    *self = timer.get();
    imageTimer = timer.get();
    grabTimers.push_back(PendingGrab { std::move(timer), forArchive });
}

void FrameGrabber::getImage(TimerHandle* timer)
{
    Log::verbose(QStringLiteral("MainController: getImage: called."));
    dropTimer(timer);
    captureFrame(false);
}

void FrameGrabber::getArchive(TimerHandle* timer)
{
    dropTimer(timer);
    captureFrame(true);
}

void FrameGrabber::dropTimer(TimerHandle* timer)
{
    if (imageTimer == timer)
        imageTimer = nullptr;
    auto found = std::find_if(grabTimers.begin(), grabTimers.end(),
        [timer](const PendingGrab& owned) { return owned.timer.get() == timer; });
    if (found == grabTimers.end())
        return;
    found->timer->invalidate();
    grabTimers.erase(found);
}

int FrameGrabber::pendingGrabs() const
{
    return static_cast<int>(grabTimers.size());
}

void FrameGrabber::setCameraUnavailable(bool unavailable)
{
    cameraUnavailable = unavailable;
    outageTold = false;
}

void FrameGrabber::captureFrame(bool forArchive)
{
    const FramePtr frame = currentFrame.take();
    const QImage picture = frame ? prepare(frame, uploadStamper, stampText()) : QImage();
    // A frame that cannot be delivered is treated as none yet: an upload loop
    // waiting for its frame must not stall.
    if (picture.isNull() || !sendImage(picture, forArchive)) {
        if (!cameraUnavailable || !outageTold)
            Log::warning(QStringLiteral("MainController: captureFrame: no image so starting timer again"));
        outageTold = cameraUnavailable;
        scheduleGrab(forArchive);
    }
}

bool FrameGrabber::sendImage(const QImage& picture, bool toArchive)
{
    const QByteArray jpeg = encoder.encode(picture);
    if (jpeg.isEmpty())
        return false;
    const JpegSink& sink = toArchive ? archiveSink : liveSink;
    if (sink)
        sink(jpeg);
    return true;
}

std::optional<QByteArray> FrameGrabber::captureImageData()
{
    const FramePtr frame = currentFrame.take();
    if (!frame)
        return std::nullopt;
    const std::optional<QString> text = stampText();
    // The same frame with the same stamp encodes to the same bytes: reuse them.
    if (serverCache && !serverCache->frame.owner_before(frame) && !frame.owner_before(serverCache->frame)
        && serverCache->stampText == text)
        return serverCache->jpeg;
    const QImage picture = prepare(frame, serverStamper, text);
    const QByteArray jpeg = picture.isNull() ? QByteArray() : encoder.encode(picture);
    if (jpeg.isEmpty())
        return std::nullopt;
    serverCache = CachedJpeg { frame, text, jpeg };
    return jpeg;
}

QImage FrameGrabber::previewImage(const QImage& image)
{
    const std::optional<QString> text = stampText();
    return text ? previewStamper.stamp(image, text) : image;
}

std::optional<QString> FrameGrabber::stampText() const
{
    // A change in the preferences shows on the next frame.
    if (!stamping.value())
        return std::nullopt;
    // Stamping on before the clock has run draws nothing, as stamping off.
    QString text = timestamp.get();
    if (text.isNull())
        return std::nullopt;
    return text;
}

QImage FrameGrabber::prepare(const FramePtr& frame, TimeStamper& stamper, const std::optional<QString>& text)
{
    QImage picture = wrap(frame);
    if (picture.isNull())
        return picture;
    if (text)
        picture = stamper.stamp(picture, text);
    return toPictureSize(picture);
}

QImage FrameGrabber::toPictureSize(const QImage& image)
{
    if (image.size() == pictureSize)
        return image;
    return image.scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
