// The embedded HTTP/1.1 server: listens on a port, reads requests with
// keep-alive and hands each to one handler, which answers through its
// HttpResponder at once or later. Main thread; owned by whoever serves.
#pragma once

#include "platform/http/HttpResponder.h"
#include "platform/http/HttpServerRequest.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

class QTcpServer;
class HttpConnection;

class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        std::size_t maxHeadBytes = 8 * 1024;
        // Larger bodies are refused with 413.
        qint64 maxBodyBytes = 64 * 1024;
        // A connection that has not delivered a whole request this long
        // after it opened or after its last answer is closed.
        std::chrono::milliseconds idleTimeout { 10000 };
        // Connections beyond this are refused at once, not queued.
        int maxConnections = 256;
    };
    using Handler = std::function<void(const HttpServerRequest&, const HttpResponder&)>;

    explicit HttpServer(Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    void setLimits(const Limits& limits);
    // From the next start on, connections speak TLS with this certificate and
    // key; nothing for plain HTTP.
    void setTls(std::optional<QSslConfiguration> configuration) { tls = std::move(configuration); }
    Limits limits() const { return currentLimits; }

    // Listens on the port, or on one the system chooses when it is 0; on
    // failure returns false with the reason in `error`.
    bool start(quint16 port, QString* error, const QHostAddress& address = QHostAddress::Any);
    // Stops listening and drops every open connection.
    void stop();
    bool isListening() const;
    // The bound port after a successful start, else 0.
    quint16 port() const;
    int connectionCount() const { return static_cast<int>(connections.size()); }

signals:
    // A request or a connection was refused before reaching the handler:
    // malformed (400), too large (413, 431) or one connection too many (503).
    void requestRefused(int status, const QString& reason, const QHostAddress& peer);

private:
    Handler handler;
    Limits currentLimits;
    std::optional<QSslConfiguration> tls;
    std::unique_ptr<QTcpServer> listener;
    std::unordered_set<HttpConnection*> connections;

    void acceptPending();
    void refuse(class QTcpSocket* socket);
    void forget(HttpConnection* connection);
};
