#include "service/LiveImage.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "service/FrameUploader.h"
#include "service/ServiceUrls.h"

LiveImage::LiveImage(const Platform& platform)
    : bus(platform.bus)
    , scheduler(platform.scheduler)
    , uploader(platform.http, platform.settings)
{
}

// The uploader cancels the upload in flight and detaches its handlers.
LiveImage::~LiveImage() = default;

void LiveImage::startReflector()
{
    Log::verbose(QStringLiteral("LiveImage: startReflector: called."));
    errorCount_ = 0;
    checkCount_ = 0;
    checkTimer = scheduler.repeating(statusInterval, [this] { checkStatus(); });
    buildURL();
    // One frame goes up even before any start command; a loop already begun by
    // an early start command is not doubled.
    if (!loopRunning_)
        requestImage();
}

void LiveImage::buildURL()
{
    reflectorURL_ = QUrl(ServiceUrls::liveImageUpload(serverDetails_.imgDomain, serverDetails_.imgPort));
    Log::verbose(QStringLiteral("LiveImage: buildURL: %1").arg(reflectorURL_.toString()));
}

void LiveImage::requestImage()
{
    loopRunning_ = true;
    Log::verbose(QStringLiteral("LiveImage: requestImage: request image data from Main Controller."));
    bus.post(QString::fromLatin1(Keys::NOTIF_REQ_IMG), {}, this);
}

void LiveImage::sendImage(const QByteArray& jpeg)
{
    Log::verbose(QStringLiteral("LiveImage: sendImage: sending image with form request."));
    // Replacing an upload still in flight cancels it, so only one upload ever
    // drives the loop.
    uploader.send(reflectorURL_, jpeg,
        HttpCallbacks { [this](const HttpResponse& response) { requestFinished(response); },
            [this](const HttpError& error) { requestFailed(error); } });
}

void LiveImage::requestFinished(const HttpResponse& response)
{
    Log::verbose(QStringLiteral("LiveImage: requestFinished: %1").arg(response.text));
    errorCount_ = 0;
    setLive(broadcasting_);
    uploadEnded();
}

void LiveImage::requestFailed(const HttpError& error)
{
    Log::error(QStringLiteral("LiveImage: requestFailed: Reflector error (%1) = %2")
                   .arg(errorCount_)
                   .arg(error.description));
    ++errorCount_;
    setLive(false);
    uploadEnded();
}

void LiveImage::uploadEnded()
{
    if (broadcasting_)
        requestImage();
    else
        loopRunning_ = false;
}

void LiveImage::setStatus(bool status)
{
    const bool wasBroadcasting = broadcasting_;
    checkCount_ = 0;
    broadcasting_ = status;
    if (wasBroadcasting) {
        Log::verbose(QStringLiteral("LiveImage: setStatus: already broadcasting."));
    } else if (status) {
        Log::verbose(QStringLiteral("LiveImage: setStatus: restart broadcasting."));
        // The last upload of a stopped loop, still on its way, carries on.
        if (!loopRunning_)
            requestImage();
    }
}

void LiveImage::setLive(bool live)
{
    if (live == live_)
        return;
    live_ = live;
    if (liveHandler)
        liveHandler(live);
}

void LiveImage::checkStatus()
{
    ++checkCount_;
    Log::verbose(QStringLiteral("LiveImage: checkStatus: time since last broadcast command = %1 minute(s).")
                     .arg(checkCount_));
    if (checkCount_ > 1) {
        checkCount_ = 0;
        broadcasting_ = false;
    }
}
