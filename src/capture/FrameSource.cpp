#include "capture/FrameSource.h"

#include "capture/CameraStatus.h"
#include "capture/TimestampText.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"

#include <algorithm>

// The log lines of the frame grab keep the "MainController:" prefix the
// station has always written them under.

bool FrameRequest::pending() const
{
    const auto taken = grab.lock();
    return taken && taken->ticket == ticket;
}

void FrameRequest::cancel()
{
    const auto taken = grab.lock();
    grab.reset();
    // A live grab means a live source: the source owns its grabs.
    if (taken && taken->ticket == ticket)
        taken->source->drop(taken.get());
}

FrameSource::FrameSource(const Environment& environment)
    : bus(environment.bus)
    , scheduler(environment.scheduler)
    , timestamp(environment.timestamp)
    , stamping(environment.settings, QString::fromLatin1(Keys::SETTS_STAMP))
    , previewStamper(environment.stampRect, QStringLiteral("addTimeStamp"))
    , serverStamper(environment.stampRect, QStringLiteral("addTimeStamp2"))
    , uploadStamper(environment.stampRect, QStringLiteral("addTimeStamp3"))
{
    bus.addObserver(this, QString::fromLatin1(Keys::CAMERA_STATE_DID_CHANGE),
        [this](const Notification&) { cameraStateChanged(); });
}

FrameSource::~FrameSource()
{
    bus.removeObserver(this);
    // Requests still held by consumers see their grab gone and do nothing.
    grabs.clear();
}

QImage FrameSource::wrap(const FramePtr& frame)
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

FrameRequest FrameSource::requestJpeg(Consumer consumer, JpegHandler handler)
{
    const unsigned ticket = ++lastTicket;
    if (pictureWanted)
        pictureWanted();
    if (consumer == Consumer::Archive) {
        Log::verbose(QStringLiteral("MainController: archiveImageRequest: archive image requested"));
        const auto waiting = std::find_if(
            grabs.begin(), grabs.end(), [](const auto& grab) { return grab->consumer == Consumer::Archive; });
        if (waiting != grabs.end()) {
            (*waiting)->handler = std::move(handler);
            (*waiting)->ticket = ticket;
            return FrameRequest(*waiting, ticket);
        }
    } else {
        Log::verbose(QStringLiteral("MainController: imageRequest: reflector image requested"));
    }
    auto grab = std::make_shared<FrameRequest::Grab>(
        FrameRequest::Grab { this, consumer, std::move(handler), ticket, nullptr });
    schedule(*grab);
    grabs.push_back(grab);
    return FrameRequest(grab, ticket);
}

void FrameSource::schedule(FrameRequest::Grab& grab)
{
    FrameRequest::Grab* target = &grab;
    grab.timer = scheduler.singleShot(grabDelay, [this, target] { grabFired(target); });
}

void FrameSource::grabFired(FrameRequest::Grab* fired)
{
    if (fired->consumer == Consumer::LiveImage)
        Log::verbose(QStringLiteral("MainController: getImage: called."));
    const QByteArray jpeg = uploadJpeg();
    if (jpeg.isEmpty()) {
        // Once per outage, whatever its cause: a camera that is still opening
        // would otherwise fill the log five times a second.
        if (!outageTold)
            Log::warning(QStringLiteral("MainController: captureFrame: no image so starting timer again"));
        outageTold = true;
        schedule(*fired);
        return;
    }
    outageTold = false;
    const auto found
        = std::find_if(grabs.begin(), grabs.end(), [fired](const auto& grab) { return grab.get() == fired; });
    // Kept alive here: the handler may drop or replace its request.
    const std::shared_ptr<FrameRequest::Grab> done = *found;
    grabs.erase(found);
    const JpegHandler handler = std::move(done->handler);
    if (handler)
        handler(jpeg);
}

void FrameSource::drop(FrameRequest::Grab* grab)
{
    const auto found
        = std::find_if(grabs.begin(), grabs.end(), [grab](const auto& owned) { return owned.get() == grab; });
    if (found != grabs.end())
        grabs.erase(found);
}

void FrameSource::cameraStateChanged()
{
    // A camera lost again is a new outage, told again.
    outageTold = false;
}

QByteArray FrameSource::uploadJpeg()
{
    const FramePtr current = frame.take();
    const QImage picture = current ? prepare(current, uploadStamper, stampText()) : QImage();
    // A frame that cannot be encoded is treated as none yet.
    return picture.isNull() ? QByteArray() : encoder.encode(picture);
}

std::optional<QByteArray> FrameSource::currentJpeg()
{
    if (pictureWanted)
        pictureWanted();
    const FramePtr current = frame.take();
    if (!current)
        return std::nullopt;
    const std::optional<QString> text = stampText();
    // The same frame with the same stamp encodes to the same bytes: reuse them.
    if (serverCache && !serverCache->frame.owner_before(current) && !current.owner_before(serverCache->frame)
        && serverCache->stampText == text)
        return serverCache->jpeg;
    const QImage picture = prepare(current, serverStamper, text);
    const QByteArray jpeg = picture.isNull() ? QByteArray() : encoder.encode(picture);
    if (jpeg.isEmpty())
        return std::nullopt;
    serverCache = CachedJpeg { current, text, jpeg };
    return jpeg;
}

QImage FrameSource::previewImage(const FramePtr& shown)
{
    const QImage image = wrap(shown);
    const std::optional<QString> text = stampText();
    return text ? previewStamper.stamp(image, text) : image;
}

std::optional<QString> FrameSource::stampText() const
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

QImage FrameSource::prepare(const FramePtr& frame, TimeStamper& stamper, const std::optional<QString>& text)
{
    QImage picture = wrap(frame);
    if (picture.isNull())
        return picture;
    if (text)
        picture = stamper.stamp(picture, text);
    return toPictureSize(picture);
}

QImage FrameSource::toPictureSize(const QImage& image)
{
    if (image.size() == pictureSize)
        return image;
    return image.scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
