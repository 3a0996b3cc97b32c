#include "service/LiveImage.h"

#include "capture/FrameSource.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "service/FrameUploader.h"
#include "service/ServiceUrls.h"

#include <algorithm>

LiveImage::LiveImage(const Platform& platform, FrameSource& frames)
    : bus(platform.bus)
    , scheduler(platform.scheduler)
    , frames(frames)
    , uploader(platform.http, platform.settings)
    , failures(platform.scheduler, QStringLiteral("LiveImage: the live image upload"))
{
    // A pause that ends while viewers watch brings their frames back at once.
    // The paused picture going up is no live broadcast.
    bus.addObserver(this, QString::fromLatin1(Keys::PAUSE_DID_CHANGE), [this](const Notification&) {
        if (this->frames.paused())
            setFramesGoingUp(false);
        else if (live && !looping)
            requestImage();
    });
}

// The frame request and the uploader cancel what is in flight and detach
// their handlers.
LiveImage::~LiveImage()
{
    bus.removeObserver(this);
}

void LiveImage::startReflector()
{
    Log::verbose(QStringLiteral("LiveImage: startReflector: called."));
    errors = 0;
    checks = 0;
    checkTimer = scheduler.repeating(statusInterval, [this] { checkStatus(); });
    buildURL();
    // One frame goes up even before any start command; a loop already begun by
    // an early start command is not doubled.
    if (!looping)
        requestImage();
}

void LiveImage::buildURL()
{
    url = QUrl(ServiceUrls::liveImageUpload(details.imgDomain, details.imgPort));
    Log::verbose(QStringLiteral("LiveImage: buildURL: %1").arg(LogSafe::text(url.toString())));
}

void LiveImage::requestImage()
{
    looping = true;
    Log::verbose(QStringLiteral("LiveImage: requestImage: request image data from Main Controller."));
    // Announced for whoever listens; the frame itself comes from the source.
    bus.post(QString::fromLatin1(Keys::NOTIF_REQ_IMG), {}, this);
    frameRequest = frames.requestJpeg(
        FrameSource::Consumer::LiveImage, [this](const QByteArray& jpeg) { sendImage(jpeg); });
}

void LiveImage::sendImage(const QByteArray& jpeg)
{
    Log::verbose(QStringLiteral("LiveImage: sendImage: sending image with form request."));
    // Replacing an upload still in flight cancels it, so only one upload ever
    // drives the loop.
    uploader.send(url, jpeg,
        HttpCallbacks { [this](const HttpResponse& response) { requestFinished(response); },
            [this](const HttpError& error) { requestFailed(error); } });
}

void LiveImage::requestFinished(const HttpResponse& response)
{
    Log::verbose(QStringLiteral("LiveImage: requestFinished: %1").arg(LogSafe::text(response.text)));
    errors = 0;
    failures.succeeded();
    retryDelay = firstRetryDelay;
    bus.post(QString::fromLatin1(Keys::NOTIF_UPLOAD_ANSWERED), QStringLiteral("live"), this);
    setFramesGoingUp(live && !frames.paused());
    uploadEnded();
}

void LiveImage::requestFailed(const HttpError& error)
{
    failures.failed(Log::Flag::Error,
        QStringLiteral("LiveImage: requestFailed: Reflector error (%1) = %2")
            .arg(errors)
            .arg(LogSafe::text(error.description)));
    ++errors;
    setFramesGoingUp(false);
    retryAfterFailure();
}

// A server that refuses would otherwise be asked five times a second for as
// long as broadcasting lasts.
void LiveImage::retryAfterFailure()
{
    if (!live) {
        looping = false;
        return;
    }
    retryTimer = scheduler.singleShot(retryDelay, [this] {
        retryTimer.reset();
        uploadEnded();
    });
    retryDelay = std::min(retryDelay * 2, longestRetryDelay);
}

void LiveImage::uploadEnded()
{
    // Paused, each start command is answered with one paused picture.
    if (live && !frames.paused())
        requestImage();
    else
        looping = false;
}

void LiveImage::setStatus(bool status)
{
    const bool wasBroadcasting = live;
    checks = 0;
    live = status;
    if (wasBroadcasting) {
        Log::verbose(QStringLiteral("LiveImage: setStatus: already broadcasting."));
        if (status && !looping && frames.paused())
            requestImage();
    } else if (status) {
        Log::verbose(QStringLiteral("LiveImage: setStatus: restart broadcasting."));
        // The last upload of a stopped loop, still on its way, carries on.
        if (!looping)
            requestImage();
    }
}

void LiveImage::setFramesGoingUp(bool going)
{
    if (going == framesGoingUp)
        return;
    framesGoingUp = going;
    if (liveHandler)
        liveHandler(going);
}

void LiveImage::checkStatus()
{
    ++checks;
    Log::verbose(QStringLiteral("LiveImage: checkStatus: time since last broadcast command = %1 minute(s).")
                     .arg(checks));
    if (checks > 1) {
        checks = 0;
        live = false;
    }
}
