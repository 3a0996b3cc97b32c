// A tiny HTTP/1.1 peer on 127.0.0.1 for client tests: records each request and
// answers with whatever the test's responder returns (or stays silent).
// Main thread; owned by the test.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <vector>

class QTcpSocket;

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Received {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    // Returns the raw bytes to send back; an empty result sends nothing and
    // keeps the connection open (a server that never answers).
    using Responder = std::function<QByteArray(const Received&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    bool listen();
    quint16 port() const { return server.serverPort(); }
    QUrl url(const QString& pathAndQuery) const;
    void setResponder(Responder responder) { this->responder = std::move(responder); }
    // Answer that drops the connection without a word.
    static QByteArray hangUp() { return QByteArrayLiteral("<hang up>"); }
    // A whole HTTP/1.1 response that closes the connection.
    static QByteArray response(
        int status, const QByteArray& body, const QByteArray& contentType = QByteArrayLiteral("text/plain"));
    // The same without closing: the connection stays open for the next
    // request when keep-alive is on.
    static QByteArray keptResponse(
        int status, const QByteArray& body, const QByteArray& contentType = QByteArrayLiteral("text/plain"));
    // Off by default: every connection is closed after its answer.
    void setKeepAlive(bool on) { keepAlive = on; }
    // Closes every connection, as a server does with its idle ones.
    void closeConnections();

    int openConnections() const { return buffers.size(); }
    int acceptedConnections() const { return accepted; }

    std::vector<Received> received;

private:
    QTcpServer server;
    Responder responder;
    QMap<QTcpSocket*, QByteArray> buffers;
    bool keepAlive = false;
    int accepted = 0;

    void accept();
    void readFrom(QTcpSocket* socket);
    // The length of the first whole request in `data`, or 0 while it is not whole.
    static int parse(const QByteArray& data, Received& request);
};
