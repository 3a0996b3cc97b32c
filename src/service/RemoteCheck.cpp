#include "service/RemoteCheck.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "service/AnswerStatus.h"
#include "service/ServiceUrls.h"

RemoteCheck::RemoteCheck(const Platform& platform)
    : platform(platform)
{
}

QUrl RemoteCheck::buildURL() const
{
    const QString address
        = ServiceUrls::remoteCheck(platform.config, platform.settings.text(Keys::SETTS_CAM_ID));
    Log::verbose(QStringLiteral("RemoteCheck: buildURL: %1").arg(LogSafe::text(address)));
    return QUrl(address);
}

void RemoteCheck::checkRemoteConn()
{
    Log::verbose(QStringLiteral("RemoteCheck: checkRemoteConn: Sending request to check remote connection."));
    // Replacing a failed request from inside its own handler is safe: it has already ended.
    request = platform.http.get(buildURL(), timeout,
        AnswerStatus::successOnly2xx(
            HttpCallbacks { [this](const HttpResponse& response) { requestFinished(response); },
                [this](const HttpError& error) { requestFailed(error); } }));
}

void RemoteCheck::requestFinished(const HttpResponse& response)
{
    Log::verbose(QStringLiteral("RemoteCheck: requestFinished: %1").arg(LogSafe::text(response.text)));
    errors = 0;
    if (response.text == QLatin1String("error") || response.text == QLatin1String("failed")) {
        Log::error(QStringLiteral("RemoteCheck: requestFinished: Remote check failed - %1.")
                       .arg(LogSafe::text(response.text)));
        post(Keys::REMOTE_CHECK_OFF);
        return;
    }
    post(Keys::REMOTE_CHECK_ON);
}

void RemoteCheck::requestFailed(const HttpError& error)
{
    Log::error(QStringLiteral("RemoteCheck: requestFailed: Request for remote check failed - %1.")
                   .arg(LogSafe::text(error.description)));
    ++errors;
    if (errors >= maximumAttempts)
        post(Keys::REMOTE_CHECK_OFF);
    else
        checkRemoteConn();
}

void RemoteCheck::post(const char* outcome)
{
    // An observer may release this check inside the first post.
    NotificationBus& bus = platform.bus;
    // Built before the first post, so the second needs no member.
    const QString payload = QString::fromLatin1(outcome);
    bus.post(QString::fromLatin1(Keys::NOTIF_REMOTE_CHECK), payload);
    bus.post(QString::fromLatin1(Keys::NOTIF_REMOTE_CHECK2), payload);
}
