#include "remote/DirectAccess.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/portmap/PortMapper.h"
#include "remote/MyHTTPServer.h"
#include "service/WebServiceApis.h"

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

DirectAccess::DirectAccess(Environment environment)
    : env(std::move(environment))
{
    observeBus();
}

DirectAccess::~DirectAccess()
{
    env.platform.bus.removeObserver(this);
}

void DirectAccess::observeBus()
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
    bus.addObserver(
        this, Keys::NOTIF_CHANGE_SERVER_PORT, [this](const Notification&) { changeServerPort(); });
}

MyHTTPServer& DirectAccess::localServer()
{
    if (!server)
        server = std::make_unique<MyHTTPServer>(
            env.platform.settings, env.platform.bus, env.platform.config, env.frames);
    return *server;
}

void DirectAccess::startHTTPServer()
{
    Log::verbose(QStringLiteral("MainController: startHTTPServer: start the local server."));
    MyHTTPServer& http = localServer();
    // The last run's heartbeats carried the stored port.
    announcedPort = env.platform.settings.intValue(Keys::SETTS_HTTP_PORT);
    QString error;
    if (!http.start(&error)) {
        Log::warning(QStringLiteral("MainController: startHTTPServer: error - %1").arg(error));
        // Another program may hold the port for a while only; the next tries are not logged.
        Log::warning(QStringLiteral("MainController: startHTTPServer: trying port %1 again every %2 seconds.")
                         .arg(http.port())
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(portRetryInterval).count()));
        portRetry = env.platform.scheduler.repeating(portRetryInterval, [this] { retryTakenPort(); });
    } else {
        serverStarted(http);
    }
    env.platform.settings.setValue(Keys::SETTS_HTTP_PORT, int(http.port()));
    storeAddress();
    reportListening();
}

void DirectAccess::serverStarted(MyHTTPServer& http)
{
    Log::warning(QStringLiteral("MainController: startHTTPServer: server started on http://%1:%2/")
                     .arg(getLocalhost().value_or(QString()))
                     .arg(http.port()));
    // The mapping is asked for the port actually bound, never for 0.
    env.platform.settings.setValue(Keys::SETTS_HTTP_PORT, int(http.port()));
    requestMapping("startHTTPServer");
}

void DirectAccess::retryTakenPort()
{
    MyHTTPServer& http = localServer();
    QString error;
    if (!http.start(&error))
        return;
    portRetry.reset();
    serverStarted(http);
    storeAddress();
    reportListening();
}

void DirectAccess::storeAddress()
{
    const std::optional<QString> host = getLocalhost();
    if (host)
        env.platform.settings.setValue(Keys::SETTS_HTTP_HOST, *host);
    else
        env.platform.settings.remove(Keys::SETTS_HTTP_HOST);
}

bool DirectAccess::serverListening() const
{
    return server && server->isListening();
}

void DirectAccess::reportListening()
{
    const bool now = serverListening();
    if (reportedListening == now)
        return;
    reportedListening = now;
    env.platform.bus.post(QString::fromLatin1(Keys::LOCAL_SERVER_DID_CHANGE_STATE), now, this);
}

void DirectAccess::changeServerPort()
{
    // The port asked for now replaces the one that was taken.
    portRetry.reset();
    if (env.platform.settings.boolValue(Keys::SETTS_UPNP)) {
        Log::warning(QStringLiteral("MainController: changeServerPort: uPnP checked so try to remove port forward."));
        removeServerPortMapping();
    }
    MyHTTPServer& http = localServer();
    Log::warning(QStringLiteral("MainController: changeServerPort: stop HTTP Server."));
    http.stop();
    const quint16 port = storedPort("changeServerPort");
    Log::warning(QStringLiteral("MainController: changeServerPort: Start server with new port %1.").arg(port));
    http.setPort(port);
    QString error;
    const bool started = http.start(&error);
    reportListening();
    if (!started) {
        Log::error(QStringLiteral("MainController: changeServerPort: error starting server - %1").arg(error));
        return;
    }
    Log::warning(QStringLiteral("MainController: changeServerPort: server started on http://%1:%2/")
                     .arg(getLocalhost().value_or(QString()))
                     .arg(http.port()));
    // A stored 0 let the system choose: the mapping is for the port it chose.
    if (http.port() != port)
        env.platform.settings.setValue(Keys::SETTS_HTTP_PORT, int(http.port()));
    requestMapping("changeServerPort");
}

void DirectAccess::requestMapping(const char* operation)
{
    const QString prefix = logPrefix(operation);
    if (!env.platform.settings.boolValue(Keys::SETTS_UPNP)) {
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

// A value outside the port range (a hand-edited settings file) lets the
// system choose, rather than binding whatever the low 16 bits say.
quint16 DirectAccess::storedPort(const char* operation) const
{
    const int value = env.platform.settings.intValue(Keys::SETTS_HTTP_PORT);
    if (value >= 0 && value <= 65535)
        return static_cast<quint16>(value);
    Log::warning(logPrefix(operation) + QStringLiteral("port %1 is out of range, a free port is used.").arg(value));
    return 0;
}

bool DirectAccess::addServerPortMapping()
{
    Log::verbose(QStringLiteral("MainController: addServerPortMapping"));
    const int previous = mappingCount++;
    if (previous != 0)
        return mapping && mapping->status() == PortMapping::Status::Mapped;
    Log::verbose(QStringLiteral("MainController: adding server port mapping..."));
    const int port = storedPort("addServerPortMapping");
    mapping = env.portMapper.addTcpMapping(port, port);
    return false;
}

void DirectAccess::removeServerPortMapping()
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

void DirectAccess::portMappingDidStartWork() { Log::verbose(QStringLiteral("MainController: portMappingDidStartWork")); }

void DirectAccess::portMappingDidChange()
{
    if (mapping && mapping->status() == PortMapping::Status::Mapped)
        Log::verbose(QStringLiteral("MainController: portMappingDidChange: %1 -> %2")
                         .arg(mapping->localPort())
                         .arg(mapping->externalPort()));
    startRemoteCheck();
}

void DirectAccess::portMappingDidFinish()
{
    const QString external = env.portMapper.externalIPAddress();
    if (mapping && mapping->status() == PortMapping::Status::Mapped) {
        const QString address = QStringLiteral("see://%1:%2").arg(external).arg(mapping->externalPort());
        Log::verbose(QStringLiteral("MainController: portMappingDidFinish: Mapping success = %1").arg(address));
    } else {
        Log::verbose(QStringLiteral("MainController: portMappingDidFinish: Failed to map port for %1.").arg(external));
    }
    followLocalAddress();
    startRemoteCheck();
}

// The mapper looks at the network every 30 s and works again when it changed,
// making the forward again for the address it finds; the service must hear of
// that address too. A network without any address keeps the last one.
void DirectAccess::followLocalAddress()
{
    // Until the server started, its start stores the address.
    if (!server)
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

std::optional<QString> DirectAccess::getLocalhost()
{
    const QString mapperAddress = env.portMapper.localIPAddress();
    if (!mapperAddress.isEmpty()) {
        Log::verbose(QStringLiteral("MainController: getLocalhost: port mapper address = %1").arg(mapperAddress));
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

void DirectAccess::receivedStatus(const QVariant& payload)
{
    const bool reachable = payload.toString() == QLatin1String(Keys::REMOTE_CHECK_ON);
    env.setDirectStatusLamp(reachable);
    env.platform.settings.setBool(Keys::SETTS_REMOTE_ON, reachable);
    env.saveSettingsHeartbeat();
}

void DirectAccess::heartbeatAnswered(int localPort)
{
    announcedPort = localPort;
    if (checkWaits && server && localPort == server->port()) {
        checkWaits = false;
        startRemoteCheck();
    }
}

void DirectAccess::startRemoteCheck()
{
    // The service probes the port of the last heartbeat it had: one of a new
    // port goes first, or it would probe the old one.
    if (server && server->isListening() && int(server->port()) != announcedPort) {
        if (!checkWaits) {
            Log::verbose(QStringLiteral("MainController: startRemoteCheck: the reachability check waits for a "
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
