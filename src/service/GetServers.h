// Asks the service's web host which servers this station is to use and posts
// them as NOTIF_GOT_SERVERS. Main thread; owned by MainController, one request each.
#pragma once

#include "platform/Platform.h"
#include "platform/http/HttpClient.h"
#include "service/WebServiceApis.h"

#include <chrono>
#include <functional>

class RepeatedFailure;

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
    // Called last when the request got no answer (name not resolved, refused,
    // timed out: `answered` false) or one without usable server details (an
    // error page, a broken answer; not the service's refusal: `answered` true).
    // The handler may not destroy this client.
    void setFailureHandler(std::function<void(bool answered)> handler) { failed = std::move(handler); }
    // Shared by the attempts of one discovery, so an outage is told once,
    // counted now and then and ended by its first usable answer. Null: each
    // failure is logged as it comes.
    void setFailureLog(RepeatedFailure* log) { failureLog = log; }

private:
    Platform platform;
    HttpRequestPtr request;
    std::chrono::milliseconds timeout = requestTimeout;
    std::function<void(bool answered)> failed;
    RepeatedFailure* failureLog = nullptr;

    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpError& error);
    void postFailure(const QString& error, bool answered);
    void logFailure(const QString& line);
};
