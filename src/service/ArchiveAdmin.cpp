/*
 * Turns the stored settings into archive server addresses and sends the count and clean requests,
 * which share one request slot, so starting a clean also drops a count still waiting.
 */
#include "service/ArchiveAdmin.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"
#include "service/ServiceUrls.h"

#include <QUrl>

ArchiveAdmin::ArchiveAdmin(HttpClient& http, const SettingsStore& settings, const Configuration& config)
    : http(http)
    , settings(settings)
    , config(config)
{
}

QString ArchiveAdmin::archiveStatsUrl(const QString& command) const
{
    // The settings are read on each call, so a changed server, port or folder takes effect with
    // the next request.
    return ServiceUrls::archiveStats(settings.text(Keys::SETTS_ARCHIVE_SERVER),
        settings.text(Keys::SETTS_ARCHIVE_PORT), settings.text(Keys::SETTS_FOLDER), command);
}

QString ArchiveAdmin::statsUrl() const
{
    return archiveStatsUrl(QStringLiteral("IMG_COUNT"));
}

QString ArchiveAdmin::cleanUrl() const
{
    return archiveStatsUrl(QStringLiteral("CLEAN"));
}

QString ArchiveAdmin::adminPageUrl() const
{
    return ServiceUrls::archiveAdminPage(
        config, settings.text(Keys::SETTS_FOLDER), settings.text(Keys::SETTS_CAM_ID));
}

void ArchiveAdmin::countImages(std::function<void(const QString& count)> counted, Failed failed)
{
    request = http.get(QUrl(statsUrl()), HttpClient::defaultTimeout,
        HttpCallbacks { [counted](const HttpResponse& response) { counted(response.text); }, failed });
}

void ArchiveAdmin::clean(std::function<void()> cleaned, Failed failed)
{
    // The reply's text is not looked at: `cleaned` runs for any response that reaches the success
    // callback.
    request = http.get(QUrl(cleanUrl()), HttpClient::defaultTimeout,
        HttpCallbacks { [cleaned](const HttpResponse&) { cleaned(); }, failed });
}
