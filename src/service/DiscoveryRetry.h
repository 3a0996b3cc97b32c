// Server discovery that survives a station starting before its network: when
// no answer came (name not resolved, connection refused, time-out) or one
// without usable server details (an error page, a broken answer), it asks
// again after 10 s, then after twice the previous wait, at most 5 min apart,
// and at once when the system reports a network change. Usable details or the
// service's refusal end it; the owner releases it once the servers arrived,
// so a discovery that succeeded is done once per run. Main thread; owned by MainController.
#pragma once

#include "platform/Platform.h"
#include "platform/RepeatedFailure.h"
#include "platform/Scheduler.h"
#include "service/WebServiceApis.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class NetworkMonitor;

class DiscoveryRetry : public GetServersApi {
public:
    static constexpr std::chrono::milliseconds firstDelay { 10000 };
    static constexpr std::chrono::milliseconds longestDelay { 300000 };
    // Makes one discovery client that calls `failed` when its request gets no
    // answer (false) or no usable one (true).
    // The attempts log their failures through `log`, which outlives them.
    using MakeAttempt = std::function<std::unique_ptr<GetServersApi>(
        std::function<void(bool answered)> failed, RepeatedFailure& log)>;

    // Over the service's own discovery client (GetServers).
    static std::unique_ptr<DiscoveryRetry> overGetServers(const Platform& platform, NetworkMonitor* network);

    // `network` may be null: then only the timer retries.
    DiscoveryRetry(Scheduler& scheduler, MakeAttempt makeAttempt, NetworkMonitor* network);
    ~DiscoveryRetry() override;

    void getServers() override;

    // Whether a failed attempt waits for its retry, and how long the next wait after a failure is.
    bool retryPending() const { return waiting; }
    std::chrono::milliseconds nextDelay() const { return delay; }

private:
    Scheduler& scheduler;
    MakeAttempt makeAttempt;
    std::unique_ptr<GetServersApi> attempt;
    Timer retry;
    std::chrono::milliseconds delay = firstDelay;
    bool waiting = false;
    // One outage across attempts: a line when it starts, counts, a line when it ends.
    RepeatedFailure failures;
    // Receives the network monitor's signal; last, so it is disconnected first.
    QObject receiver;

    void send();
    void attemptFailed(bool answered);
    void askAgain();
    void networkChanged();
};
