// The station's own HTTP server: the current frame, the live stream and its
// page, the reachability probe and the command entry, each optionally behind
// basic authentication.
// Main thread; owned by whoever serves with it.
#pragma once

#include "platform/http/HttpServer.h"
#include "remote/LiveStream.h"
#include "remote/MyHTTPConnection.h"

#include <QByteArray>

#include <optional>

class FrameSource;
class NotificationBus;
class Scheduler;
class SettingsStore;
struct Configuration;

class MyHTTPServer {
public:
    // Takes its port from SETTS_HTTP_PORT now; later changes of the setting
    // do not move it. "/" serves the current picture of `frames`.
    // Its connections' time-outs run on `scheduler`.
    MyHTTPServer(SettingsStore& settings, NotificationBus& bus, Scheduler& scheduler,
        const Configuration& config, FrameSource& frames);
    MyHTTPServer(const MyHTTPServer&) = delete;
    MyHTTPServer& operator=(const MyHTTPServer&) = delete;

    // The port to listen on; after a successful start, the port bound.
    quint16 port() const { return listenPort; }
    void setPort(quint16 port) { listenPort = port; }
    // Listens on the port (a free one when it is 0); false with the reason otherwise.
    bool start(QString* error);
    // Stops listening and drops every open connection.
    void stop();
    bool isListening() const { return server.isListening(); }
    HttpServer& embeddedServer() { return server; }
    LiveStream& liveStream() { return stream; }

private:
    NotificationBus& bus;
    quint16 listenPort = 0;
    MyHTTPConnection handler;
    // Before the server: the server's streams tell it when they close.
    LiveStream stream;
    HttpServer server;

    void serve(const HttpServerRequest& request, const HttpResponder& responder);
};
