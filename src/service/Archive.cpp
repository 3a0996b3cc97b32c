#include "service/Archive.h"

#include "capture/FrameSource.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "service/FrameUploader.h"
#include "service/ServiceUrls.h"

Archive::Archive(const Platform& platform, FrameSource& frames)
    : settings(platform.settings)
    , bus(platform.bus)
    , scheduler(platform.scheduler)
    , frames(frames)
    , uploader(platform.http, platform.settings)
    , failures(platform.scheduler, QStringLiteral("Archive: the archive upload"))
{
}

// The frame request and the uploader cancel what is in flight and detach
// their handlers.
Archive::~Archive() = default;

void Archive::initArchive()
{
    buildURL();
}

void Archive::buildURL()
{
    url = QUrl(ServiceUrls::archiveUpload(details.archiveDomain, details.archivePort));
    Log::verbose(QStringLiteral("Archive: buildURL: %1").arg(LogSafe::text(url.toString())));
}

void Archive::startArchive()
{
    archiving = true;
    // Replacing the handle stops a beat already running: there is only ever one.
    archiveTimer = scheduler.repeating(beatInterval, [this] { beat(); });
    // Counting starts afresh, so the first request comes after a full interval.
    beats = 0;
}

void Archive::stopArchive()
{
    if (!archiveTimer)
        return;
    archiving = false;
    archiveTimer.reset();
}

void Archive::beat()
{
    ++beats;
    // Read at each beat, so a new rate needs no restart. With a rate of 3, beats 1 and 2 pass and
    // the third sends the request; 0 or less sends none.
    const int rate = settings.intValue(QString::fromLatin1(Keys::SETTS_ARCHIVE_RATE));
    // Reached or passed: a rate lowered below the running count takes effect
    // now instead of never.
    if (rate > 0 && beats >= rate) {
        beats = 0;
        requestImage();
    }
}

void Archive::requestImage()
{
    Log::verbose(QStringLiteral("Archive: requestImage: request archive image data from Main Controller."));
    // Announced for whoever listens; the frame itself comes from the source.
    bus.post(QString::fromLatin1(Keys::NOTIF_REQ_ARC_IMG), {}, this);
    frameRequest = frames.requestJpeg(
        FrameSource::Consumer::Archive, [this](const QByteArray& jpeg) { sendImage(jpeg); });
}

void Archive::sendImage(const QByteArray& jpeg)
{
    Log::verbose(QStringLiteral("Archive: sendImage: sending image with form request."));
    uploader.send(url, jpeg,
        HttpCallbacks { [this](const HttpResponse& response) { requestFinished(response); },
            [this](const HttpError& error) { requestFailed(error); } });
}

void Archive::requestFinished(const HttpResponse& response)
{
    Log::verbose(QStringLiteral("Archive: requestFinished: %1").arg(LogSafe::text(response.text)));
    errors = 0;
    failures.succeeded();
    bus.post(QString::fromLatin1(Keys::NOTIF_UPLOAD_ANSWERED), QStringLiteral("archive"), this);
}

void Archive::requestFailed(const HttpError& error)
{
    failures.failed(Log::Flag::Error,
        QStringLiteral("Archive: requestFailed: Reflector error (%1) = %2")
            .arg(errors)
            .arg(LogSafe::text(error.description)));
    ++errors;
}
