#include "capture/FrameSource.h"

#include "capture/CameraStatus.h"
#include "capture/PausedPicture.h"
#include "capture/TimestampText.h"
#include "capture/UnavailablePicture.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"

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
    : settings(environment.settings)
    , bus(environment.bus)
    , scheduler(environment.scheduler)
    , timestamp(environment.timestamp)
    , stamping(environment.settings, QString::fromLatin1(Keys::SETTS_STAMP))
    , masks(environment.settings)
    , previewStamper(environment.stampRect, QStringLiteral("addTimeStamp"))
    , serverStamper(environment.stampRect, QStringLiteral("addTimeStamp2"))
    , uploadStamper(environment.stampRect, QStringLiteral("addTimeStamp3"))
    , streamStamper(environment.stampRect, QStringLiteral("addStreamTimeStamp"))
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
        pictureWanted(grabDelay);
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
    if (withheld(fired->consumer)) {
        // Waits, with no timer, until the pause or the hold ends.
        fired->timer.reset();
        return;
    }
    if (pausing) {
        hand(fired, pausedUpload());
        return;
    }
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
    hand(fired, jpeg);
}

void FrameSource::hand(FrameRequest::Grab* fired, const QByteArray& jpeg)
{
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

bool FrameSource::withheld(Consumer consumer) const
{
    return consumer == Consumer::Archive && (pausing || archiveHeld);
}

void FrameSource::setPaused(bool paused)
{
    if (paused == pausing)
        return;
    pausing = paused;
    if (paused) {
        // No camera frame is kept for when the pause ends.
        frame.swap(nullptr);
        serverCache.reset();
        pausedUpload();
    }
    releaseWithheld();
}

void FrameSource::setArchiveHeld(bool held)
{
    if (held == archiveHeld)
        return;
    archiveHeld = held;
    releaseWithheld();
}

void FrameSource::releaseWithheld()
{
    for (const auto& grab : grabs) {
        if (!grab->timer && !withheld(grab->consumer))
            schedule(*grab);
    }
}

QByteArray FrameSource::pausedUpload()
{
    const QString name = settings.text(Keys::SETTS_CAM_NAME);
    std::lock_guard<std::mutex> lock(pausedLock);
    if (pausedJpeg.isEmpty() || name != pausedName) {
        pausedName = name;
        pausedPicture = PausedPicture::draw(name);
        pausedJpeg = encoder.encode(pausedPicture);
    }
    return pausedJpeg;
}

QImage FrameSource::pausedImage()
{
    pausedUpload();
    std::lock_guard<std::mutex> lock(pausedLock);
    return pausedPicture;
}

QByteArray FrameSource::uploadJpeg()
{
    if (pausing)
        return pausedUpload();
    const FramePtr current = frame.take();
    if (!current)
        return {};
    const std::optional<QString> text = stampText();
    const PrivacyMaskList hidden = currentMasks();
    // A frame that cannot be encoded is treated as none yet.
    const QByteArray jpeg = encodeFrame(current, hidden, uploadMasked, uploadStamper, text);
    // Kept for the stream, which may want the same frame.
    if (!jpeg.isEmpty())
        uploadCache = CachedJpeg { current, text, hidden, jpeg };
    return jpeg;
}

QByteArray FrameSource::encodeFrame(const FramePtr& current, const PrivacyMaskList& hidden, QImage& masked,
    TimeStamper& stamper, const std::optional<QString>& text)
{
    // Without a stamp to draw over them, the masks are filled on the way into
    // the encoder, so the picture is not copied whole for them.
    if (!text && !hidden.isEmpty()) {
        const QImage picture = toPictureSize(wrap(current));
        return picture.isNull() ? QByteArray() : maskedEncoder.encode(picture, hidden);
    }
    const QImage picture = prepare(current, hidden, masked, stamper, text);
    return picture.isNull() ? QByteArray() : encoder.encode(picture);
}

std::optional<QByteArray> FrameSource::currentJpeg()
{
    if (pictureWanted)
        pictureWanted(grabDelay);
    if (pausing)
        return pausedUpload();
    return cachedJpeg({ &serverCache }, serverCache, serverMasked, serverStamper);
}

std::optional<QByteArray> FrameSource::streamJpeg(std::chrono::milliseconds step)
{
    if (pictureWanted)
        pictureWanted(std::min<std::chrono::milliseconds>(step, grabDelay));
    if (pausing)
        return pausedUpload();
    return cachedJpeg({ &streamCache, &uploadCache, &serverCache }, streamCache, streamMasked, streamStamper);
}

std::optional<QByteArray> FrameSource::cachedJpeg(
    std::initializer_list<const std::optional<CachedJpeg>*> reused, std::optional<CachedJpeg>& cache,
    QImage& masked, TimeStamper& stamper)
{
    const FramePtr current = frame.take();
    if (!current)
        return std::nullopt;
    const std::optional<QString> text = stampText();
    const PrivacyMaskList hidden = currentMasks();
    // The same frame with the same stamp and masks encodes to the same bytes: reuse them.
    for (const std::optional<CachedJpeg>* held : reused) {
        if (holds(*held, current, text, hidden))
            return (*held)->jpeg;
    }
    const QByteArray jpeg = encodeFrame(current, hidden, masked, stamper, text);
    if (jpeg.isEmpty())
        return std::nullopt;
    cache = CachedJpeg { current, text, hidden, jpeg };
    return jpeg;
}

bool FrameSource::holds(const std::optional<CachedJpeg>& cache, const FramePtr& frame,
    const std::optional<QString>& text, const PrivacyMaskList& masks)
{
    return cache && !cache->frame.owner_before(frame) && !frame.owner_before(cache->frame)
        && cache->stampText == text && cache->masks == masks;
}

QImage FrameSource::previewImage(const FramePtr& shown)
{
    // A last frame of a camera being closed for a pause is not shown.
    if (pausing) {
        std::lock_guard<std::mutex> lock(pausedLock);
        return pausedPicture;
    }
    QImage image = wrap(shown);
    // The picture of an absent camera is no camera's picture.
    const PrivacyMaskList hidden = UnavailablePicture::isIt(shown) ? PrivacyMaskList() : currentMasks();
    image = PrivacyMasks::fill(image, hidden);
    PrivacyMasks::outline(image, hidden);
    const std::optional<QString> text = stampText();
    if (!text)
        return image;
    if (hidden.isEmpty())
        return previewStamper.stamp(image, text);
    // Masked, the picture is a copy of its own already: stamped where it is.
    previewStamper.stampInPlace(image, text);
    return image;
}

PrivacyMaskList FrameSource::currentMasks() const
{
    return masks.forCamera(frame.camera());
}

std::optional<QString> FrameSource::stampText() const
{
    // A change in the preferences shows on the next frame.
    if (!stamping.value())
        return std::nullopt;
    // Stamping just turned on is worded on the spot; with no clock at all
    // (a diagnosis's frames) nothing is drawn, as stamping off.
    QString text = timestamp.toDraw();
    if (text.isNull())
        return std::nullopt;
    return text;
}

QImage FrameSource::prepare(const FramePtr& frame, const PrivacyMaskList& hidden, QImage& masked,
    TimeStamper& stamper, const std::optional<QString>& text)
{
    // Masks first: the stamp and the encoder never see what they hide.
    QImage picture = PrivacyMasks::fill(wrap(frame), hidden, &masked);
    if (picture.isNull())
        return picture;
    if (!text)
        return toPictureSize(picture);
    if (hidden.isEmpty())
        return toPictureSize(stamper.stamp(picture, text));
    // Masked, the picture is this road's own copy already: stamped where it
    // is (once `picture` lets go of it) rather than copied a second time.
    picture = QImage();
    stamper.stampInPlace(masked, text);
    return toPictureSize(masked);
}

QImage FrameSource::toPictureSize(const QImage& image)
{
    if (image.size() == pictureSize)
        return image;
    return image.scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
