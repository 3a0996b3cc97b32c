#include "service/DiscoveryRetry.h"

#include "platform/Log.h"
#include "platform/NetworkMonitor.h"
#include "service/GetServers.h"

#include <algorithm>

std::unique_ptr<DiscoveryRetry> DiscoveryRetry::overGetServers(
    const Platform& platform, NetworkMonitor* network)
{
    auto makeAttempt = [platform](std::function<void(bool answered)> failed, RepeatedFailure& log) {
        auto client = std::make_unique<GetServers>(platform);
        client->setFailureHandler(std::move(failed));
        client->setFailureLog(&log);
        return std::unique_ptr<GetServersApi>(std::move(client));
    };
    return std::make_unique<DiscoveryRetry>(platform.scheduler, std::move(makeAttempt), network);
}

DiscoveryRetry::DiscoveryRetry(Scheduler& scheduler, MakeAttempt makeAttempt, NetworkMonitor* network)
    : scheduler(scheduler)
    , makeAttempt(std::move(makeAttempt))
    , failures(scheduler, QStringLiteral("DiscoveryRetry: the server discovery"))
{
    if (network)
        QObject::connect(network, &NetworkMonitor::changed, &receiver, [this] { networkChanged(); });
}

// The attempt in flight is cancelled with its client.
DiscoveryRetry::~DiscoveryRetry() = default;

void DiscoveryRetry::getServers()
{
    send();
}

void DiscoveryRetry::send()
{
    waiting = false;
    retry.reset();
    // The previous client, if any, has had its answer or failure: it may go now.
    attempt = makeAttempt([this](bool answered) { attemptFailed(answered); }, failures);
    attempt->getServers();
}

void DiscoveryRetry::attemptFailed(bool answered)
{
    // Called from inside the attempt's failure handler: the attempt stays until the retry replaces it.
    // The attempt's own line tells the outage; the plan is for the debug log.
    const std::chrono::seconds wait = std::chrono::duration_cast<std::chrono::seconds>(delay);
    if (answered)
        Log::verbose(QStringLiteral("DiscoveryRetry: attemptFailed: no usable server details in the "
                                    "service's answer, asking again in %1 seconds.")
                         .arg(wait.count()));
    else
        Log::verbose(QStringLiteral(
            "DiscoveryRetry: unreachable: no answer from the service, asking again in %1 seconds.")
                         .arg(wait.count()));
    askAgain();
}

void DiscoveryRetry::askAgain()
{
    waiting = true;
    const std::chrono::milliseconds wait = delay;
    delay = std::min(delay * 2, longestDelay);
    retry = scheduler.singleShot(wait, [this] { send(); });
}

void DiscoveryRetry::networkChanged()
{
    if (!waiting)
        return;
    // A new network deserves short waits again.
    delay = firstDelay;
    Log::warning(
        QStringLiteral("DiscoveryRetry: networkChanged: the network changed, asking for the servers now."));
    send();
}
