// A TLS connection of the embedded HTTP server over a QSslSocket that
// negotiates before anything is read. Main thread; owned by its HttpConnection.
#pragma once

#include "platform/http/HttpTransport.h"

#include <QSslConfiguration>

#include <memory>
#include <optional>

class HttpReaper;
class QSslSocket;

class TlsTransport final : public HttpTransport {
public:
    // Takes over `descriptor`, a connected socket; isOpen() tells whether it could.
    TlsTransport(HttpReaper& reaper, int descriptor, const QSslConfiguration& configuration);
    ~TlsTransport() override;
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    bool isOpen() const;
    void start(Events* events) override;
    qint64 read(char* into, qint64 size) override;
    void write(const QByteArray& head, const QByteArray& body) override;
    qint64 unsentBytes() const override;
    // The socket's own read buffer is bounded; it stops reading when full.
    void setReading(bool) override { }
    void end(Ending ending) override;
    void abort() override;
    QHostAddress peerAddress() const override;
    quint16 peerPort() const override;

private:
    HttpReaper& reaper;
    std::unique_ptr<QSslSocket> socket;
    Events* events = nullptr;
    std::optional<Ending> ending;

    void shutDownWhenSent();
    void closed();
};
