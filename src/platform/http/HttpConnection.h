// One client connection of the embedded HTTP server: reads requests one at a
// time over its transport, hands each to the server and writes the answers in
// order; while more than a small bound of its answers waits for the client, it
// reads nothing more. Main thread; owned by its HttpServer, which lets it go
// once closed (never while code of its own is on the stack).
#pragma once

#include "platform/http/HttpRequestParser.h"
#include "platform/http/HttpServerResponse.h"
#include "platform/http/HttpStream.h"
#include "platform/http/HttpTransport.h"
#include "platform/http/HttpWaitList.h"

#include <QByteArray>

#include <memory>

class HttpResponder;

class HttpConnection : public HttpWaitList::Member, private HttpTransport::Events, private HttpStream::Sink {
public:
    // The server side of a connection.
    class Host {
    public:
        virtual void dispatch(const HttpServerRequest& request, const HttpResponder& responder) = 0;
        // A request was refused before reaching the handler (400, 413, 431).
        virtual void refused(int status, const QByteArray& reason, const QHostAddress& peer) = 0;
        virtual void closed(HttpConnection& connection) = 0;
        // False while newcomers are held back: an answer then closes its
        // connection, so that they get their turn.
        virtual bool mayKeepAlive() const = 0;

    protected:
        ~Host() = default;
    };

    struct Limits {
        HttpRequestParser::Limits request;
        // Past this much unsent output, the next request waits until the client has taken some.
        qint64 maxUnsentBytes = 256 * 1024;
    };

    HttpConnection(std::unique_ptr<HttpTransport> transport, Limits limits, HttpWaitList& waits, Host& host);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Starts reading; `self` is what answers hold on to.
    void begin(std::weak_ptr<HttpConnection> self);
    bool isOpen() const { return open; }
    // Drops the connection at once; the host hears of it.
    void abort() override;

    // The answer to the request being handled becomes a stream (see
    // HttpStream): `head` leaves now, parts follow, and no further request is
    // read. A HEAD request gets the head alone and a closed stream.
    HttpStream beginStream(const HttpServerResponse& head, HttpStream::Events events);
    bool isStreaming() const override { return streaming && open; }
    void streamWrite(const QByteArray& head, const QByteArray& body) override;
    qint64 unsentBytes() const override { return transport->unsentBytes(); }
    // Drops the connection at once without telling the host.
    void detach();

private:
    std::unique_ptr<HttpTransport> transport;
    HttpRequestParser parser;
    const qint64 maxUnsentBytes;
    HttpWaitList& waits;
    Host* host;
    std::weak_ptr<HttpConnection> self;
    // Bytes after a complete request (pipelined), or read while one is handled.
    QByteArray pending;
    bool open = true;
    bool finished = false;
    bool handling = false;
    bool dispatching = false;
    bool draining = false;
    bool readingPaused = false;
    // Too much of the answers waits for the client: nothing more is read.
    bool outputBlocked = false;
    qint64 drainedBytes = 0;
    bool closeAfterAnswer = false;
    bool announceKeepAlive = false;
    bool headRequest = false;
    bool streaming = false;
    HttpStream::Events streamEvents;

    void transportReadable() override;
    void transportSent() override;
    void transportClosed() override;
    void trackOutput(bool progressed);
    void updateReading();
    void processPending(bool mayRead);
    void noteProgress();
    void holdWhileHandling();
    void drain();
    void dispatchReady();
    void respond(const HttpServerResponse& response);
    void answerFailure();
    void close();
};
