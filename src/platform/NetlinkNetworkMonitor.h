// NetworkMonitor over a NETLINK_ROUTE socket: the kernel's own link, address
// and route events, in whatever network namespace the process runs, with no
// daemon needed. A burst of events (an interface coming up) is reported once,
// after a quiet moment. Main thread; one per process, owned by Application.
#pragma once

#include "platform/NetworkMonitor.h"
#include "platform/Scheduler.h"

#include <chrono>
#include <memory>

class QSocketNotifier;

class NetlinkNetworkMonitor : public NetworkMonitor {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds quietTime { 1000 };

    explicit NetlinkNetworkMonitor(Scheduler& scheduler, QObject* parent = nullptr);
    ~NetlinkNetworkMonitor() override;

    // Whether the kernel's events reach this monitor.
    bool isWatching() const { return socketFd >= 0; }

private:
    Scheduler& scheduler;
    int socketFd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    Timer settle;

    void readPending();
    static bool isNetworkChange(const char* buffer, long length);
};
