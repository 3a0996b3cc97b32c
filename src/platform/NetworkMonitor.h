// Tells when the system's network changed (a link, an address or a route came
// or went), so work that failed for want of a network can try again at once.
// Main thread; production over a netlink route socket (NetlinkNetworkMonitor),
// tests emit `changed` themselves.
#pragma once

#include <QObject>

class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Once per burst of changes.
    void changed();
};
