// Keeps the station listed on the service: a chain of heartbeat requests every
// 120 s (600 s when not listed) plus single requests when shown settings change.
// An answer other than 2xx is a failed heartbeat.
// Main thread; owned by MainController.
#pragma once

#include "platform/Platform.h"
#include "platform/RepeatedFailure.h"
#include "platform/Scheduler.h"
#include "platform/http/HttpClient.h"
#include "service/WebServiceApis.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

class Heartbeat : public HeartbeatApi {
public:
    static constexpr std::chrono::milliseconds requestTimeout { 15000 };
    static constexpr std::chrono::milliseconds listedInterval { 120000 };
    static constexpr std::chrono::milliseconds unlistedInterval { 600000 };

    explicit Heartbeat(const Platform& platform);
    // Cancels every request still in flight and drops the pending timer.
    ~Heartbeat() override;

    void setServerDetails(const ServerDetails& details) override { serverDetails = details; }
    void setCameraData(const CameraData* cameraData) override { this->cameraData = cameraData; }
    void sendHeartbeat() override;
    void resendHeartbeat();
    void saveSettingsHeartbeat() override;
    void setAnsweredHandler(std::function<void(int localPort)> handler) override
    {
        answeredHandler = std::move(handler);
    }
    void setStopHB(bool stop) override { stopped = stop; }
    bool stopHB() const override { return stopped; }
    bool chainPending() const override;
    std::chrono::milliseconds hbInterval() const { return interval; }
    void setTimeout(std::chrono::milliseconds timeout) { this->timeout = timeout; }

    QUrl buildURL() const;
    QString buildPost() const;
    // Percent-escaping over ISO Latin-1: all but ASCII letters, digits and "-._~".
    static QString encodeString(const QString& text);

private:
    Platform platform;
    // The chain's failures while the service is down.
    RepeatedFailure failures;
    ServerDetails serverDetails;
    const CameraData* cameraData = nullptr;
    Timer heartbeatTimer;
    // Every request runs to its own handler; each one leaves this map when it ends.
    std::map<std::uint64_t, HttpRequestPtr> requests;
    std::uint64_t nextRequest = 0;
    std::uint64_t chainRequest = 0;
    int chainInFlight = 0;
    bool stopped = false;
    std::chrono::milliseconds interval = listedInterval;
    std::chrono::milliseconds timeout = requestTimeout;
    std::function<void(int)> answeredHandler;

    void send(bool chain);
    void chainEnded();
    // After the machine slept the service hears of the station at once.
    void machineWoke();
    void postResult(bool ok, const QString& error);
    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpError& error);
    void ignoreRequestFinished(const HttpResponse& response);
    void ignoreRequestFailed(const HttpError& error);
    QString query() const;
};
