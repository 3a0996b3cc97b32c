// Asks the service's web host which servers this station is to use and posts
// them as NOTIF_GOT_SERVERS. Main thread; owned by MainController, one request each.
#pragma once

#include "platform/Platform.h"
#include "platform/http/HttpClient.h"
#include "service/WebServiceApis.h"

#include <chrono>

class GetServers : public GetServersApi {
public:
    static constexpr std::chrono::milliseconds requestTimeout { 15000 };

    explicit GetServers(const Platform& platform);
    // Destroying the client cancels its request: no handler runs afterwards.
    ~GetServers() override = default;

    void getServers() override;
    QUrl buildURL() const;
    // Tests shorten the time-out.
    void setTimeout(std::chrono::milliseconds timeout) { this->timeout = timeout; }

private:
    Platform platform;
    HttpRequestPtr req;
    std::chrono::milliseconds timeout = requestTimeout;

    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpError& error);
    void postFailure(const QString& error, bool answered);
};
