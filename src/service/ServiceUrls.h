// Every address the station asks the service for or opens in the browser:
// the web host's requests and pages, the site's pages and the image servers.
// Values go into queries percent-encoded. Pure functions, any thread.
#pragma once

#include <QString>

struct Configuration;

namespace ServiceUrls {
// "http://host[:port]", or the configured host as written when it names its scheme.
QString serviceBase(const Configuration& config);
QString siteBase(const Configuration& config);

// Requests to the web host.
QString login(
    const Configuration& config, const QString& user, const QString& password, const QString& folder);
QString registration(const Configuration& config);
QString servers(const Configuration& config, const QString& camId);
// `query` is already encoded.
QString heartbeat(const Configuration& config, const QString& query);
QString remoteCheck(const Configuration& config, const QString& camId);

// Pages opened in the browser.
QString reminderPage(const Configuration& config);
QString termsPage(const Configuration& config);
QString supportPage(const Configuration& config);
QString archiveAdminPage(const Configuration& config, const QString& folder, const QString& camId);

// The image servers the service handed out; host and port go in as text.
QString liveImageUpload(const QString& host, const QString& port);
QString archiveUpload(const QString& host, const QString& port);
QString archiveStats(const QString& host, const QString& port, const QString& folder, const QString& command);
} // namespace ServiceUrls
