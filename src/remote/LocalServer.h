// The station's local HTTP server over its run: started on the stored port,
// tried again while another program holds that port, restarted on
// NOTIF_CHANGE_SERVER_PORT, its listening state posted as
// LOCAL_SERVER_DID_CHANGE_STATE. Main thread; owned by DirectAccess.
#pragma once

#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FrameSource;
class MyHTTPServer;
class SettingsStore;

class LocalServer {
public:
    // How often a server whose port was taken at start tries that port again.
    static constexpr std::chrono::milliseconds portRetryInterval { 30000 };

    struct Environment {
        Platform platform;
        // What "/" serves.
        FrameSource& frames;
        // The station's address on its network, for the log and SETTS_HTTP_HOST.
        std::function<std::optional<QString>()> localAddress;
        // A start is asked for; SETTS_HTTP_PORT still holds the last run's port.
        std::function<void()> willStart;
        // A new port is asked for; the old one still listens.
        std::function<void()> willChangePort;
        // Listening, on the port now in SETTS_HTTP_PORT; `operation` names
        // the step in the log.
        std::function<void(const char* operation)> didStart;
    };

    explicit LocalServer(Environment environment);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    void startHTTPServer();
    void changeServerPort();

    // The server once startHTTPServer or changeServerPort made it.
    MyHTTPServer* httpServer() const { return server.get(); }
    // Whether the server listens. The outcome of the start, and each change
    // after it, is posted as LOCAL_SERVER_DID_CHANGE_STATE.
    bool serverListening() const;
    // Whether a port that was taken at start is being tried again.
    bool portRetryPending() const { return portRetry != nullptr; }

    // SETTS_HTTP_PORT as a port to bind. A value outside the port range (a
    // hand-edited settings file) lets the system choose, rather than binding
    // whatever the low 16 bits say; the log says so under `operation`.
    static quint16 storedPort(const SettingsStore& settings, const char* operation);

private:
    Environment env;
    // Made by the first start, so it reads the port stored by then.
    std::unique_ptr<MyHTTPServer> server;
    std::optional<bool> reportedListening;
    Timer portRetry;

    MyHTTPServer& httpServerMade();
    void serverStarted(MyHTTPServer& http);
    void retryTakenPort();
    void storeAddress();
    void reportListening();
};
