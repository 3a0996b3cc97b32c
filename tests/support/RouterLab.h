// A home router made of network namespaces for integration tests: a LAN
// namespace for the station, a router namespace running miniupnpd (NAT-PMP
// and/or UPnP IGD) and a WAN namespace behind it. Everything it makes carries
// a per-run name prefix and is removed when it goes. Needs root. Main thread.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class RouterLab {
public:
    struct Options {
        bool natPmp = true;
        bool upnp = true;
        // When false the router's WAN side is down and has no address.
        bool wanUp = true;
    };

    // Why the lab cannot run here (not root, a tool missing), or empty.
    static QString unavailableReason();

    explicit RouterLab(Options options);
    ~RouterLab();
    RouterLab(const RouterLab&) = delete;
    RouterLab& operator=(const RouterLab&) = delete;

    // Builds the namespaces and starts the router; false with the reason.
    bool setUp(QString* error);

    // The address the router reports as its external one. It is a public-looking
    // address assigned to no interface and never contacted.
    static QString externalAddress() { return publicAddress(); }
    static QString stationAddress() { return QStringLiteral("192.168.77.2"); }
    QString lanNamespace() const { return prefix + QStringLiteral("lan"); }
    // The words that run a program inside the LAN namespace.
    QStringList inLan(const QString& program, const QStringList& arguments) const;
    // Whether the router forwards this external TCP port to the station (at `address`).
    bool forwards(int port, const QString& address = stationAddress()) const;
    // Moves the station to another address on the LAN, as a new lease would:
    // the new address comes, the old one goes, the default route stays.
    bool renumberStation(const QString& from, const QString& to, QString* error);
    // The router's log so far, for failure messages.
    QString routerLog() const;

private:
    Options options;
    QString prefix;
    QTemporaryDir directory;
    std::unique_ptr<QProcess> daemon;
    bool namespacesMade = false;

    static QString publicAddress() { return QStringLiteral("11.22.33.44"); }
    bool run(const QStringList& command, QString* output = nullptr, QString* error = nullptr) const;
    bool runAll(const QList<QStringList>& commands, QString* error) const;
    bool makeNamespaces(QString* error);
    bool startRouter(QString* error);
    QString routerConfig() const;
    static void removeStaleNamespaces();
    void tearDown();
};
