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

    int openConnections() const { return buffers.size(); }

    std::vector<Received> received;

private:
    QTcpServer server;
    Responder responder;
    QMap<QTcpSocket*, QByteArray> buffers;

    void accept();
    void readFrom(QTcpSocket* socket);
    static bool parse(const QByteArray& data, Received& request);
};
