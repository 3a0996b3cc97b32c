// One reachability check of the local server, asked of the service's web host,
// with up to three attempts (an answer other than 2xx is a failed one); posts the outcome on
// NOTIF_REMOTE_CHECK and then NOTIF_REMOTE_CHECK2. Main thread; owned by whoever asked for the check.
#pragma once

#include "platform/Platform.h"
#include "platform/http/HttpClient.h"
#include "service/WebServiceApis.h"

#include <chrono>

class RemoteCheck : public RemoteCheckApi {
public:
    static constexpr std::chrono::milliseconds requestTimeout { 15000 };
    static constexpr int maximumAttempts = 3;

    explicit RemoteCheck(const Platform& platform);
    // Cancels the request in flight; nothing is posted afterwards.
    ~RemoteCheck() override = default;

    void checkRemoteConn() override;
    QUrl buildURL() const;
    int errorCount() const { return errors; }
    void setTimeout(std::chrono::milliseconds timeout) { this->timeout = timeout; }

private:
    Platform platform;
    HttpRequestPtr request;
    int errors = 0;
    std::chrono::milliseconds timeout = requestTimeout;

    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpError& error);
    void post(const char* outcome);
};
