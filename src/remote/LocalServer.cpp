#include "remote/LocalServer.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "remote/MyHTTPServer.h"

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

LocalServer::LocalServer(Environment environment)
    : env(std::move(environment))
{
    env.platform.bus.addObserver(
        this, Keys::NOTIF_CHANGE_SERVER_PORT, [this](const Notification&) { changeServerPort(); });
}

LocalServer::~LocalServer()
{
    env.platform.bus.removeObserver(this);
}

MyHTTPServer& LocalServer::httpServerMade()
{
    if (!server)
        server = std::make_unique<MyHTTPServer>(
            env.platform.settings, env.platform.bus, env.platform.scheduler, env.platform.config, env.frames);
    return *server;
}

void LocalServer::startHTTPServer()
{
    Log::verbose(QStringLiteral("MainController: startHTTPServer: start the local server."));
    MyHTTPServer& http = httpServerMade();
    env.willStart();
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

void LocalServer::serverStarted(MyHTTPServer& http)
{
    Log::warning(QStringLiteral("MainController: startHTTPServer: server started on http://%1:%2/")
                     .arg(env.localAddress().value_or(QString()))
                     .arg(http.port()));
    // The mapping is asked for the port actually bound, never for 0.
    env.platform.settings.setValue(Keys::SETTS_HTTP_PORT, int(http.port()));
    env.didStart("startHTTPServer");
}

void LocalServer::retryTakenPort()
{
    MyHTTPServer& http = httpServerMade();
    QString error;
    if (!http.start(&error))
        return;
    portRetry.reset();
    serverStarted(http);
    storeAddress();
    reportListening();
}

void LocalServer::storeAddress()
{
    const std::optional<QString> host = env.localAddress();
    if (host)
        env.platform.settings.setValue(Keys::SETTS_HTTP_HOST, *host);
    else
        env.platform.settings.remove(Keys::SETTS_HTTP_HOST);
}

bool LocalServer::serverListening() const
{
    return server && server->isListening();
}

void LocalServer::reportListening()
{
    const bool now = serverListening();
    if (reportedListening == now)
        return;
    reportedListening = now;
    env.platform.bus.post(QString::fromLatin1(Keys::LOCAL_SERVER_DID_CHANGE_STATE), now, this);
}

void LocalServer::changeServerPort()
{
    // The port asked for now replaces the one that was taken.
    portRetry.reset();
    env.willChangePort();
    MyHTTPServer& http = httpServerMade();
    Log::warning(QStringLiteral("MainController: changeServerPort: stop HTTP Server."));
    http.stop();
    const quint16 port = storedPort(env.platform.settings, "changeServerPort");
    Log::warning(
        QStringLiteral("MainController: changeServerPort: Start server with new port %1.").arg(port));
    http.setPort(port);
    QString error;
    const bool started = http.start(&error);
    reportListening();
    if (!started) {
        Log::error(QStringLiteral("MainController: changeServerPort: error starting server - %1").arg(error));
        return;
    }
    Log::warning(QStringLiteral("MainController: changeServerPort: server started on http://%1:%2/")
                     .arg(env.localAddress().value_or(QString()))
                     .arg(http.port()));
    // A stored 0 let the system choose: the mapping is for the port it chose.
    if (http.port() != port)
        env.platform.settings.setValue(Keys::SETTS_HTTP_PORT, int(http.port()));
    env.didStart("changeServerPort");
}

quint16 LocalServer::storedPort(const SettingsStore& settings, const char* operation)
{
    const int value = settings.intValue(Keys::SETTS_HTTP_PORT);
    if (value >= 0 && value <= 65535)
        return static_cast<quint16>(value);
    Log::warning(QStringLiteral("MainController: %1: port %2 is out of range, a free port is used.")
                     .arg(QLatin1String(operation))
                     .arg(value));
    return 0;
}
