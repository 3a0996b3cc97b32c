// One client connection of the embedded HTTP server: reads requests one at a
// time, hands each to the server's handler and writes the answers in order.
// Main thread; owned by its HttpServer (Qt parent), which deletes it once closed.
#pragma once

#include "platform/http/HttpRequestParser.h"
#include "platform/http/HttpServerResponse.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QTcpSocket;
class HttpResponder;

class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<void(const HttpServerRequest&, const HttpResponder&)>;

    HttpConnection(QTcpSocket* socket, HttpRequestParser::Limits limits,
        std::chrono::milliseconds idleTimeout, Dispatch dispatch, QObject* parent);
    ~HttpConnection() override;

    // Starts reading; call once the owner listens for closed().
    void begin();

    // Writes the answer to the request being handled, then reads the next.
    void respond(const HttpServerResponse& response);
    bool isOpen() const { return open; }
    // Drops the connection at once; closed() follows.
    void abort();

signals:
    void closed();
    // A request was refused before reaching the handler (400, 413, 431).
    void refused(int status, const QByteArray& reason);

private:
    QTcpSocket* socket;
    HttpRequestParser parser;
    QTimer idleTimer;
    Dispatch dispatch;
    QByteArray pending;
    bool open = true;
    bool finished = false;
    bool handling = false;
    bool dispatching = false;
    bool draining = false;
    qint64 drainedBytes = 0;
    bool closeAfterAnswer = false;
    bool announceKeepAlive = false;
    bool headRequest = false;

    void readAvailable();
    void processPending();
    void dispatchReady();
    void answerFailure();
    void halfCloseWhenWritten();
    void close();
};
