// The listening socket of the embedded HTTP server: plain TCP, or TLS when
// given a certificate and key (each accepted connection then negotiates TLS
// before the server reads from it). Main thread; owned by HttpServer.
#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

class HttpListener : public QTcpServer {
    Q_OBJECT
public:
    explicit HttpListener(std::optional<QSslConfiguration> tls, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    std::optional<QSslConfiguration> tls;
};
