// The listening socket of the embedded HTTP server, watched through the
// server's SocketPoller: the server takes waiting connections one at a time as
// raw descriptors, and stops taking them at its limit, so the kernel holds the
// rest in its queue (no object is made for a connection that is not admitted).
// It keeps one descriptor spare, so that even when the process has none left
// it can take a waiting connection and close it. Main thread; owned by
// HttpServer.
#pragma once

#include "platform/http/SocketPoller.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

class HttpListener : private SocketPoller::Watcher {
public:
    struct Accepted {
        // Connected, non-blocking, close-on-exec; the taker owns it.
        int descriptor = -1;
        QHostAddress peer;
        quint16 peerPort = 0;
    };

    // `waiting` runs when connections wait to be taken (while accepting).
    HttpListener(SocketPoller& poller, std::function<void()> waiting);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // On failure returns false with the reason in `error`.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    bool isListening() const { return descriptor >= 0; }
    quint16 port() const;
    void setAccepting(bool on);
    // Whether a connection waits to be taken.
    bool hasWaiting() const;
    // The next waiting connection, or nothing when none waits or when the
    // process is out of descriptors (outOfDescriptors() then says so).
    std::optional<Accepted> next();
    bool outOfDescriptors() const { return exhausted; }
    // Takes up to `most` waiting connections on the spare descriptor and closes each at once.
    void refuseWaiting(int most);

private:
    SocketPoller& poller;
    std::function<void()> waiting;
    // Binds and listens, with its address handling and error texts.
    std::unique_ptr<QTcpServer> server;
    int descriptor = -1;
    int spare = -1;
    bool accepting = true;
    bool exhausted = false;

    void socketReady(quint32 events) override;
};
