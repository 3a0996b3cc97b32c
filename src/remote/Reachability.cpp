#include "remote/Reachability.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/portmap/PortMapper.h"
#include "remote/LocalServer.h"
#include "remote/MyHTTPServer.h"
#include "service/WebServiceApis.h"

#include <QVariantMap>

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

namespace {
QString logPrefix(const char* operation)
{
    return QStringLiteral("MainController: %1: ").arg(QLatin1String(operation));
}

QString describeList(const QStringList& list)
{
    return QStringLiteral("(%1)").arg(list.join(QStringLiteral(", ")));
}
} // namespace

Reachability::Reachability(Environment environment)
    : env(std::move(environment))
{
    NotificationBus& bus = env.platform.bus;
    const void* mapper = &env.portMapper;
    bus.addObserver(
        this, Keys::PORT_MAPPING_DID_CHANGE, [this](const Notification&) { portMappingDidChange(); });
    bus.addObserver(
        this, Keys::PORT_MAPPER_DID_START_WORK, [this](const Notification&) { portMappingDidStartWork(); },
        mapper);
    bus.addObserver(
        this, Keys::PORT_MAPPER_DID_FINISH_WORK, [this](const Notification&) { portMappingDidFinish(); },
        mapper);
    bus.addObserver(
        this, Keys::NOTIF_REMOTE_CHECK, [this](const Notification& n) { receivedStatus(n.object); });
    bus.addObserver(this, Keys::SYSTEM_DID_WAKE, [this](const Notification&) { machineWoke(); });
}

Reachability::~Reachability()
{
    env.platform.bus.removeObserver(this);
}

void Reachability::serverWillStart()
{
    // The last run's heartbeats carried the stored port.
    announcedPort = env.platform.settings.intValue(Keys::SETTS_HTTP_PORT);
}

void Reachability::serverWillChangePort()
{
    if (!env.platform.settings.boolValue(Keys::SETTS_UPNP))
        return;
    Log::warning(
        QStringLiteral("MainController: changeServerPort: uPnP checked so try to remove port forward."));
    removeServerPortMapping();
}

void Reachability::serverStarted(const char* operation)
{
    const QString prefix = logPrefix(operation);
    const bool upnp = env.platform.settings.boolValue(Keys::SETTS_UPNP);
    const QString off = !env.portMapper.mapsPorts() ? QStringLiteral("--no-port-mapping")
        : !upnp                                     ? QStringLiteral("UPnP is off in Direct Access")
                                                    : QString();
    env.platform.bus.post(QString::fromLatin1(Keys::NOTIF_PORT_MAPPING_STAT),
        QVariantMap { { QStringLiteral("off"), off } }, this);
    if (!upnp) {
        Log::warning(prefix + QStringLiteral("uPnP unchecked so checking for manual port forward."));
        startRemoteCheck();
        return;
    }
    if (addServerPortMapping()) {
        Log::warning(prefix + QStringLiteral("port already mapped."));
        startRemoteCheck();
    } else {
        // The mapper's events start the check once its work is done.
        Log::warning(prefix + QStringLiteral("added server port mapping."));
    }
}

bool Reachability::addServerPortMapping()
{
    Log::verbose(QStringLiteral("MainController: addServerPortMapping"));
    const int previous = mappingCount++;
    if (previous != 0)
        return mapping && mapping->status() == PortMapping::Status::Mapped;
    Log::verbose(QStringLiteral("MainController: adding server port mapping..."));
    const int port = LocalServer::storedPort(env.platform.settings, "addServerPortMapping");
    mapping = env.portMapper.addTcpMapping(port, port);
    return false;
}

void Reachability::removeServerPortMapping()
{
    Log::verbose(QStringLiteral("MainController: removeServerPortMapping"));
    // A removal without an addition leaves nothing to pair, so the next
    // addition still maps.
    if (mappingCount == 0)
        return;
    const int previous = mappingCount--;
    if (previous == 1 && mapping) {
        Log::verbose(QStringLiteral("MainController: removing server port mapping..."));
        env.portMapper.removeMapping(mapping);
        mapping = nullptr;
    }
}

void Reachability::portMappingDidStartWork()
{
    Log::verbose(QStringLiteral("MainController: portMappingDidStartWork"));
    mapperWorking = true;
}

void Reachability::portMappingDidChange()
{
    if (mapping && mapping->status() == PortMapping::Status::Mapped)
        Log::verbose(QStringLiteral("MainController: portMappingDidChange: %1 -> %2")
                         .arg(mapping->localPort())
                         .arg(mapping->externalPort()));
    // A change within the mapper's work is checked once, when the work is done.
    if (!mapperWorking)
        startRemoteCheck();
}

void Reachability::portMappingDidFinish()
{
    const QString external = env.portMapper.externalIPAddress();
    if (mapping && mapping->status() == PortMapping::Status::Mapped) {
        const QString address
            = QStringLiteral("see://%1:%2").arg(LogSafe::text(external)).arg(mapping->externalPort());
        Log::verbose(
            QStringLiteral("MainController: portMappingDidFinish: Mapping success = %1").arg(address));
    } else {
        Log::verbose(QStringLiteral("MainController: portMappingDidFinish: Failed to map port for %1.")
                         .arg(LogSafe::text(external)));
    }
    mapperWorking = false;
    followLocalAddress();
    startRemoteCheck();
}

// The mapper looks at the network every 30 s and works again when it changed,
// making the forward again for the address it finds; the service must hear of
// that address too. A network without any address keeps the last one.
void Reachability::followLocalAddress()
{
    // Until the server started, its start stores the address.
    if (!env.server.httpServer())
        return;
    const std::optional<QString> current = getLocalhost();
    const QString stored = env.platform.settings.text(Keys::SETTS_HTTP_HOST);
    if (!current || *current == stored)
        return;
    Log::warning(QStringLiteral("MainController: portMappingDidFinish: local address changed from %1 to %2.")
                     .arg(stored, *current));
    env.platform.settings.setValue(Keys::SETTS_HTTP_HOST, *current);
    env.saveSettingsHeartbeat();
}

std::optional<QString> Reachability::getLocalhost()
{
    const QString mapperAddress = env.portMapper.localIPAddress();
    if (!mapperAddress.isEmpty()) {
        Log::verbose(
            QStringLiteral("MainController: getLocalhost: port mapper address = %1").arg(mapperAddress));
        return mapperAddress;
    }
    std::optional<QString> result;
    for (const InterfaceAddresses& interface : env.interfaces()) {
        Log::verbose(QStringLiteral("MainController: getLocalhost: interface = %1, address = %2")
                         .arg(interface.name, describeList(interface.ipv4)));
        if (interface.ipv4.isEmpty())
            continue;
        const QString first = interface.ipv4.first();
        if (first != QLatin1String("127.0.0.1"))
            result = first;
        else
            Log::verbose(QStringLiteral("MainController: getLocalhost: lh = %1 so ignore.").arg(first));
    }
    Log::verbose(QStringLiteral("MainController: getLocalhost: NSHost addresses = %1")
                     .arg(describeList(NetworkInterfaces::allAddresses())));
    return result;
}

void Reachability::receivedStatus(const QVariant& payload)
{
    const bool reachable = payload.toString() == QLatin1String(Keys::REMOTE_CHECK_ON);
    env.setDirectStatusLamp(reachable);
    env.platform.settings.setBool(Keys::SETTS_REMOTE_ON, reachable);
    env.saveSettingsHeartbeat();
}

void Reachability::machineWoke()
{
    startRemoteCheck();
    if (!mapping || mappingCount == 0)
        return;
    Log::verbose(QStringLiteral("MainController: machineWoke: renewing the server port mapping..."));
    const int port = LocalServer::storedPort(env.platform.settings, "machineWoke");
    env.portMapper.removeMapping(mapping);
    mapping = env.portMapper.addTcpMapping(port, port);
}

void Reachability::heartbeatAnswered(int localPort)
{
    announcedPort = localPort;
    const MyHTTPServer* server = env.server.httpServer();
    if (checkWaits && server && localPort == server->port()) {
        checkWaits = false;
        startRemoteCheck();
    }
}

void Reachability::startRemoteCheck()
{
    // The service probes the port of the last heartbeat it had: one of a new
    // port goes first, or it would probe the old one.
    const MyHTTPServer* server = env.server.httpServer();
    // Before the server started there is nothing to probe; its start checks.
    if (!server)
        return;
    if (server->isListening() && int(server->port()) != announcedPort) {
        if (!checkWaits) {
            Log::verbose(
                QStringLiteral("MainController: startRemoteCheck: the reachability check waits for a "
                               "heartbeat announcing port %1.")
                    .arg(server->port()));
            checkWaits = true;
            env.saveSettingsHeartbeat();
        }
        return;
    }
    latestCheck = env.createRemoteCheck();
    latestCheck->checkRemoteConn();
}
