#include "service/GetServers.h"

#include "platform/Alerts.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/RepeatedFailure.h"
#include "platform/SettingsStore.h"
#include "service/ServiceReplies.h"
#include "service/ServiceUrls.h"

#include <QCoreApplication>

GetServers::GetServers(const Platform& platform)
    : platform(platform)
{
}

QUrl GetServers::buildURL() const
{
    const QString address = ServiceUrls::servers(platform.config, platform.settings.text(Keys::SETTS_CAM_ID));
    Log::verbose(QStringLiteral("GetServers: buildURL: %1").arg(LogSafe::text(address)));
    return QUrl(address);
}

void GetServers::getServers()
{
    const QUrl url = buildURL();
    Log::verbose(QStringLiteral("GetServers: getServers: Sending request for reflector servers."));
    // Both handlers capture `this`; the request is a member, so destroying the client cancels it
    // before they could run on a dead object.
    request = platform.http.get(url, timeout,
        HttpCallbacks { [this](const HttpResponse& response) { requestFinished(response); },
            [this](const HttpError& error) { requestFailed(error); } });
}

void GetServers::requestFinished(const HttpResponse& response)
{
    Log::verbose(QStringLiteral("GetServers: requestFinished: %1").arg(LogSafe::text(response.text)));
    const ServiceReplies::ServersReply reply = ServiceReplies::parseServersReply(response.text);
    using Kind = ServiceReplies::ServersReply::Kind;
    if (reply.kind == Kind::Details) {
        if (failureLog)
            failureLog->succeeded();
        // The last action: the receiver may destroy this client inside the post.
        platform.bus.post(QString::fromLatin1(Keys::NOTIF_GOT_SERVERS), QVariant::fromValue(reply.details));
        return;
    }
    if (reply.kind == Kind::Failed) {
        Log::error(QStringLiteral("GetServers: requestFinished: Request for servers failed."));
        platform.alerts.show(Alerts::Style::Critical,
            QCoreApplication::translate("GetServers", "Get Server Error"),
            QCoreApplication::translate(
                "GetServers", "Unable to retrieve server details from Quorrin. Please contact support - ")
                + platform.config.supportEmail);
        // The last action: the receiver may destroy this client inside the post.
        postFailure(QStringLiteral("the service refused this station's id"), true);
        return;
    }
    if (reply.kind == Kind::Incomplete) {
        logFailure(
            QStringLiteral("GetServers: requestFinished: Server details incomplete, fewer than five lines."));
    } else {
        const bool port = reply.badLine == 2 || reply.badLine == 4;
        logFailure(
            QStringLiteral("GetServers: requestFinished: Server details unusable, line %1 is not a %2.")
                .arg(reply.badLine)
                .arg(port ? QStringLiteral("port number") : QStringLiteral("host name or address")));
    }
    // An error page or a broken answer is no refusal: it is asked again like no answer.
    const auto onFailed = failed;
    postFailure(QStringLiteral("the service's answer is incomplete"), true);
    if (onFailed)
        onFailed(true);
}

void GetServers::postFailure(const QString& error, bool answered)
{
    platform.bus.post(QString::fromLatin1(Keys::NOTIF_SERVERS_FAILED),
        QVariantMap { { QStringLiteral("error"), error }, { QStringLiteral("answered"), answered } });
}

void GetServers::logFailure(const QString& line)
{
    if (failureLog)
        failureLog->failed(Log::Flag::Error, line);
    else
        Log::error(line);
}

void GetServers::requestFailed(const HttpError& error)
{
    logFailure(QStringLiteral("GetServers: requestFailed: Request for servers failed - %1.")
                   .arg(LogSafe::text(error.description)));
    // The receiver may destroy this client inside the post: nothing of it is used after.
    const auto onFailed = failed;
    postFailure(error.description, false);
    if (onFailed)
        onFailed(false);
}
