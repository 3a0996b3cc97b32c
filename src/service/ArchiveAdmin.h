// The station's archive on the archive server: how many images it holds, and
// emptying it; plus the service's archive administration page. One request at
// a time: a new one replaces (cancels) the one before. Main thread.
#pragma once

#include "platform/http/HttpClient.h"

#include <QString>

#include <functional>

class SettingsStore;
struct Configuration;

class ArchiveAdmin {
public:
    using Failed = std::function<void(const HttpError&)>;

    ArchiveAdmin(HttpClient& http, const SettingsStore& settings, const Configuration& config);
    // Destroying the client cancels the request in flight: no callback runs.
    ~ArchiveAdmin() = default;

    // The addresses, from the stored archive server, port, folder and camera id.
    QString statsUrl() const;
    QString cleanUrl() const;
    QString adminPageUrl() const;

    // `counted` gets the reply as the count of archived images, verbatim.
    void countImages(std::function<void(const QString& count)> counted, Failed failed);
    void clean(std::function<void()> cleaned, Failed failed);
    void cancel() { request.reset(); }

private:
    HttpClient& http;
    const SettingsStore& settings;
    const Configuration& config;
    HttpRequestPtr request;

    QString archiveStatsUrl(const QString& command) const;
};
