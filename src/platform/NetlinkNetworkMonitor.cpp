/*
 * Listens on a netlink route socket and turns bursts of kernel events into one changed() signal.
 * The notifier calls readPending() when data waits; it empties the socket, looks for relevant
 * message types and restarts the settle timer.
 */
#include "platform/NetlinkNetworkMonitor.h"

#include "platform/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

NetlinkNetworkMonitor::NetlinkNetworkMonitor(Scheduler& scheduler, QObject* parent)
    : NetworkMonitor(parent)
    , scheduler(scheduler)
{
    // Non-blocking, because readPending() reads until recv() fails; a blocking socket would freeze
    // the thread there.
    socketFd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups
        = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;
    if (socketFd < 0 || ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Log::warning(QStringLiteral(
            "NetlinkNetworkMonitor: NetlinkNetworkMonitor: network changes are not watched - %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (socketFd >= 0)
            ::close(socketFd);
        // Makes isWatching() false and keeps the destructor from closing the descriptor again.
        socketFd = -1;
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(socketFd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &NetlinkNetworkMonitor::readPending);
}

NetlinkNetworkMonitor::~NetlinkNetworkMonitor()
{
    // The notifier goes first, so it never watches a descriptor that is already closed.
    notifier.reset();
    if (socketFd >= 0)
        ::close(socketFd);
}

void NetlinkNetworkMonitor::readPending()
{
    alignas(nlmsghdr) char buffer[8192];
    bool changedNow = false;
    for (;;) {
        const ssize_t length = ::recv(socketFd, buffer, sizeof buffer, 0);
        if (length < 0) {
            // ENOBUFS: events were dropped, so something changed.
            changedNow = changedNow || errno == ENOBUFS;
            if (errno == EINTR || errno == ENOBUFS)
                continue;
            break;
        }
        if (length == 0)
            break;
        // Once a change is found, later buffers are still read to empty the socket but no longer
        // parsed.
        changedNow = changedNow || isNetworkChange(buffer, length);
    }
    // With a quietTime of 1000 ms, events at 0 and 400 ms give one signal at about 1400 ms.
    if (!changedNow)
        return;
    // Restarted by every event, so a burst is reported once it is over.
    settle = scheduler.singleShot(quietTime, [this] { emit changed(); });
}

bool NetlinkNetworkMonitor::isNetworkChange(const char* buffer, long length)
{
    auto remaining = static_cast<unsigned int>(length);
    // One read may carry several messages; NLMSG_NEXT also lowers `remaining`, which ends the
    // walk.
    for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
        switch (header->nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK:
        case RTM_NEWADDR:
        case RTM_DELADDR:
        case RTM_NEWROUTE:
        case RTM_DELROUTE:
            return true;
        default:
            break;
        }
    }
    return false;
}
