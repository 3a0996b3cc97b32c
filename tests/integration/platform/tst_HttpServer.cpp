// ctest-wrapper: env MALLOC_PERTURB_=165 GLIBC_TUNABLES=glibc.malloc.tcache_count=0
// Freed memory is scribbled over (and not kept in per-thread caches), so a
// connection touched after it was freed fails at once.
#include "platform/http/BasicAuth.h"
#include "platform/http/HttpServer.h"

#include "ManualScheduler.h"
#include "RawHttpClient.h"
#include "TestCertificates.h"

#include <QtNetwork>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Neither the last header line nor the head is ended, so the server has begun a request that it
// cannot hand to the handler.
const QByteArray partialHead = QByteArrayLiteral("GET /slow HTTP/1.1\r\nHost: x\r\nX-Never: ending");

QByteArray statusLine(const QByteArray& response)
{
    return response.left(response.indexOf("\r\n"));
}
// The 4 skips the blank line that ends the head. Without one the search gives -1 and the cut falls
// at 3, so an empty response still has an empty body.
QByteArray body(const QByteArray& response)
{
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}
} // namespace

// Drives an HttpServer on a local port with raw sockets and, for TLS and uploads, with Qt's own
// client. Most tests call startServer(), which routes requests to handle(); that records them and
// answers by path, or keeps the responder when holdAnswers is set. Time-outs pass only when a test
// advances the scheduler, so their limits can be checked to the millisecond, while socket traffic
// still needs the real event loop. init() and cleanup() reset the shared state around each test.
class TestHttpServer : public QObject {
    Q_OBJECT
private:
    // The server's time-outs run on virtual time.
    ManualScheduler scheduler;
    // Declared after the scheduler it refers to, so it is destroyed before it.
    std::unique_ptr<HttpServer> server;
    // Requests in the order they reached the handler. Those the server refuses by itself do not
    // appear, which is how tests tell the two apart.
    std::vector<HttpServerRequest> received;
    // Copies of responders not yet used. A request stays open as long as its responder is kept
    // here; clearing the list gives it up.
    std::vector<HttpResponder> held;
    bool holdAnswers = false;
    // One buffer for every answer: served again, it leaves from a file.
    const QByteArray sameBody = QByteArray(3 * 1024 * 1024, 's');
    // Set while a handler runs a nested event loop.
    std::function<void()> duringNestedLoop;

    // As a modal alert does: an event loop of its own, here until the
    // connection has gone, then an answer nobody will read.
    void answerAfterANestedLoop(const HttpResponder& responder)
    {
        QEventLoop loop;
        QTimer poll;
        // The loop is the context of the connection, so the lambda cannot run once the loop has
        // gone.
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (duringNestedLoop)
                duringNestedLoop();
            // Both must hold: the responder knows its client has left, and the server has taken
            // the connection off its count.
            if (!responder.isOpen() && server->connectionCount() == 0)
                loop.quit();
        });
        poll.start(10);
        // A way out after 10 s, so that a connection that is never dropped fails the test instead
        // of hanging it.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // What the drop left behind has had its turn inside the loop.
        QTest::qWait(50);
        // The responder has outlived its connection here; sending through it must have no effect.
        responder.send(HttpServerResponse::text(200, "too late"));
    }

    // A client whose connection the server has taken (they count in order).
    std::unique_ptr<RawHttpClient> admittedClient(const QByteArray& firstBytes = {})
    {
        // The wait below is for exactly one more than this, so no other connection may come or go
        // in the meantime. That also makes the order in which clients are admitted known to the
        // tests.
        const int before = server->connectionCount();
        auto client = std::make_unique<RawHttpClient>(server->port());
        if (!firstBytes.isEmpty())
            client->send(firstBytes);
        // A null result means the server did not take the connection within 10 s; callers check
        // for it before using the client.
        if (!QTest::qWaitFor([&] { return server->connectionCount() == before + 1; }, 10000))
            return nullptr;
        return client;
    }

    // Lets the server read what the client has sent so far. A later read
    // would only make the tests weaker, never their outcome different.
    static void letTheServerRead(RawHttpClient& client)
    {
        // An empty write buffer means only that the bytes have left the client; the events
        // processed next give the server its turn to read them. Tests do this before they advance
        // the clock.
        QVERIFY(QTest::qWaitFor([&] { return client.socket.bytesToWrite() == 0; }, 10000));
        QCoreApplication::processEvents();
    }

    void handle(const HttpServerRequest& request, const HttpResponder& responder)
    {
        // Recorded before any answer is sent, so a client that has its answer can rely on the
        // request being in the list.
        received.push_back(request);
        if (holdAnswers) {
            // Keeping the copy is what leaves the request unanswered after this function returns.
            held.push_back(responder);
            return;
        }
        // The first match wins. "/big" fills 16 MiB with the first character of its query, so it
        // must be given one. "/secret" is challenged only without credentials and otherwise falls
        // through to the echo, which gives the target as received and the size of the body.
        if (request.path() == "/empty")
            responder.send(HttpServerResponse::data({}));
        else if (request.path() == "/same")
            responder.send(HttpServerResponse::data(sameBody));
        else if (request.path() == "/big")
            responder.send(HttpServerResponse::data(QByteArray(16 * 1024 * 1024, request.query().at(0))));
        else if (request.path() == "/nested")
            answerAfterANestedLoop(responder);
        else if (request.path() == "/secret" && !request.basicCredentials())
            responder.send(BasicAuth::challenge(QStringLiteral("Zelvanor")));
        else
            responder.send(HttpServerResponse::data(
                "echo " + request.target + " " + QByteArray::number(request.body.size())));
    }

    void startServer(HttpServer::Limits limits = {})
    {
        // The handler goes through this object, so tests can change holdAnswers or
        // duringNestedLoop while the server runs.
        server = std::make_unique<HttpServer>(
            [this](const HttpServerRequest& request, const HttpResponder& responder) {
                handle(request, responder);
            },
            scheduler);
        // The limits are in place before the server listens, so they hold from the first
        // connection on.
        server->setLimits(limits);
        QString error;
        // Port 0 lets the system choose a free port, which clients then read from the server. A
        // failure here returns from startServer() only.
        QVERIFY2(server->start(0, &error, QHostAddress::LocalHost), qPrintable(error));
    }

private slots:
    void init()
    {
        // One test object serves all the tests, so what the last one recorded or set must be
        // undone here.
        received.clear();
        held.clear();
        holdAnswers = false;
        duringNestedLoop = nullptr;
    }
    // Runs after a failed test too, so no server is left listening for the next one.
    void cleanup() { server.reset(); }

    void answersInOrderOnAKeptAliveConnection()
    {
        startServer();
        QVERIFY(server->port() != 0);
        RawHttpClient client(server->port());
        // Both requests leave in one write, so the server must find where the first ends and keep
        // the rest for later.
        client.send("GET /command.cgi?a%7Cb+c HTTP/1.1\r\nHost: x\r\n\r\nGET /empty HTTP/1.1\r\n\r\n");
        const QByteArray first = client.response();
        QCOMPARE(statusLine(first), QByteArray("HTTP/1.1 200 OK"));
        // "echo " is 5 bytes, the target 20 and " 0" another 2, which makes 27. The target is
        // counted with %7C and + as they were sent, not decoded.
        QVERIFY(first.contains("Content-Length: 27\r\n"));
        QVERIFY(!first.contains("Content-Type"));
        QCOMPARE(body(first), QByteArray("echo /command.cgi?a%7Cb+c 0"));
        // The handler answered "/empty" with no data, which the server turns into a 404. The
        // connection must survive it.
        QCOMPARE(statusLine(client.response()), QByteArray("HTTP/1.1 404 Not Found"));
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(received.front().peerAddress, QHostAddress(QHostAddress::LocalHost));
    }

    void answersLaterAndHoldsTheNextRequestUntilThen()
    {
        startServer();
        holdAnswers = true;
        RawHttpClient client(server->port());
        client.send("GET /one HTTP/1.1\r\n\r\nGET /two HTTP/1.1\r\n\r\n");
        // Both requests were sent together, but the handler sees the second only once the first
        // has been answered.
        QTRY_COMPARE(received.size(), std::size_t(1));
        QVERIFY(held.front().isOpen());
        held.front().send(HttpServerResponse::text(200, "first"));
        QCOMPARE(body(client.response()), QByteArray("first"));
        QTRY_COMPARE(received.size(), std::size_t(2));
        held.clear(); // dropped without an answer: the client is not left waiting
        QCOMPARE(statusLine(client.response()), QByteArray("HTTP/1.1 500 Internal Server Error"));
    }

    void closesWhenAskedAndForHttp10()
    {
        startServer();
        RawHttpClient client(server->port());
        // HTTP/1.0 without a Connection header means one request per connection, so the server has
        // to say so and close.
        client.send("GET / HTTP/1.0\r\n\r\n");
        QVERIFY(client.response().contains("Connection: close"));
        QVERIFY(client.waitClosed());
    }

    void keepsAnHttp10ConnectionOnlyWhenAskedAndSaysSo()
    {
        startServer();
        RawHttpClient client(server->port());
        client.send("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
        QVERIFY(client.response().contains("Connection: keep-alive\r\n"));
        // The same connection now speaks HTTP/1.1, where staying open is the default and needs no
        // header.
        client.send("GET / HTTP/1.1\r\n\r\n");
        const QByteArray second = client.response();
        QVERIFY(!second.contains("Connection:"));
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
    }

    void challengesWithoutCredentials()
    {
        startServer();
        RawHttpClient client(server->port());
        // Without an Authorization header the handler answers with a challenge, whose realm must
        // arrive in quotes.
        client.send("GET /secret HTTP/1.1\r\n\r\n");
        const QByteArray answer = client.response();
        QCOMPARE(statusLine(answer), QByteArray("HTTP/1.1 401 Unauthorized"));
        QVERIFY(answer.contains("WWW-Authenticate: Basic realm=\"Zelvanor\""));
    }

    void refusesHostileRequestsAndStaysUp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\xff\xfe garbage\r\n\r\n")
                                 << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("oversized head") << QByteArray("GET /") + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n"
                                        << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
        // The 2000 bytes announced and sent are twice the limit of 1000 that the test sets.
        QTest::newRow("oversized body") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2000\r\n\r\n")
                + QByteArray(2000, 'b') << QByteArray("HTTP/1.1 413 Payload Too Large");
    }
    void refusesHostileRequestsAndStaysUp()
    {
        QFETCH(QByteArray, bytes);
        HttpServer::Limits limits;
        limits.maxBodyBytes = 1000;
        startServer(limits);
        RawHttpClient hostile(server->port());
        hostile.send(bytes);
        // Compares with the "status" column of the current row and names that row if it fails.
        QTEST(statusLine(hostile.response()), "status");
        QVERIFY(hostile.waitClosed());
        // A refusal is the server's own work: the handler must not have been called.
        QVERIFY(received.empty());
        // A second client on the same server shows that the refusal ended one connection and
        // nothing else.
        RawHttpClient good(server->port());
        good.send("GET /next HTTP/1.1\r\n\r\n");
        QCOMPARE(body(good.response()), QByteArray("echo /next 0"));
    }

    void closesASlowClientWhileServingOthers()
    {
        HttpServer::Limits limits;
        // Virtual milliseconds: they pass only through the calls to advance() below.
        limits.idleTimeout = 300ms;
        startServer(limits);
        auto slow = admittedClient("GET /sl");
        QVERIFY(slow);
        RawHttpClient quick(server->port());
        // Trickling bytes do not keep the slow one alive: it goes 300 ms after it came.
        for (int i = 0; i < 5; ++i) {
            slow->send("o");
            letTheServerRead(*slow);
            scheduler.advance(50ms);
            // The answer comes at 150 ms and restarts the quick client's wait, so its own time-out
            // would fall at 450 ms.
            if (i == 2)
                QCOMPARE(body(quick.get("/quick")), QByteArray("echo /quick 0"));
        }
        // Five steps of 50 ms and these 49 make 299 ms, when both must still be there. The next
        // millisecond reaches 300 and takes the slow one alone.
        scheduler.advance(49ms);
        QCOMPARE(server->connectionCount(), 2);
        scheduler.advance(1ms);
        QCOMPARE(server->connectionCount(), 1);
        QVERIFY(slow->waitClosed());
        // The quick one waits from its answer on.
        QCOMPARE(body(quick.get("/again")), QByteArray("echo /again 0"));
        // Just "/quick" and "/again": the slow client's unfinished head did not reach the handler.
        QCOMPARE(received.size(), std::size_t(2));
    }

    void largeAnswersArriveWholeAndInOrder()
    {
        startServer();
        RawHttpClient client(server->port());
        // Two answers of 16 MiB each are asked for at once. The different letters show whether
        // they were swapped or mixed.
        client.send("GET /big?a HTTP/1.1\r\n\r\nGET /big?b HTTP/1.1\r\n\r\n");
        QCOMPARE(body(client.response()), QByteArray(16 * 1024 * 1024, 'a'));
        QCOMPARE(body(client.response()), QByteArray(16 * 1024 * 1024, 'b'));
        // The shared body and a separate one take turns, so the order must hold across the
        // different ways in which answers are sent.
        client.send("GET /same HTTP/1.1\r\n\r\nGET /same HTTP/1.1\r\n\r\nGET /big?c HTTP/1.1\r\n\r\n"
                    "GET /same HTTP/1.1\r\n\r\n");
        QCOMPARE(body(client.response()), sameBody);
        QCOMPARE(body(client.response()), sameBody);
        QCOMPARE(body(client.response()), QByteArray(16 * 1024 * 1024, 'c'));
        QCOMPARE(body(client.response()), sameBody);
    }

    void survivesAHandlerWhoseClientLeavesDuringItsNestedLoop()
    {
        startServer();
        auto leaving = std::make_unique<RawHttpClient>(server->port());
        // Called at each tick of the poll in the nested loop, so the client drops its connection
        // while the handler is still busy with its request.
        duringNestedLoop = [&] { leaving->socket.abort(); };
        leaving->send("GET /nested HTTP/1.1\r\n\r\n");
        QTRY_VERIFY(!received.empty());
        QTRY_COMPARE(server->connectionCount(), 0);
        // A new client must be served as usual once the late answer has been sent to nobody.
        RawHttpClient next(server->port());
        QCOMPARE(body(next.get("/after")), QByteArray("echo /after 0"));
    }

    void holdsNewcomersBackAtTheLimitUntilAnAnswerGivesThemATurn()
    {
        HttpServer::Limits limits;
        limits.maxConnections = 2;
        // The clock is not advanced in this test, so no connection becomes idle long enough to be
        // closed. Room can come only from an answer that ends its connection.
        limits.evictIdleAfter = std::chrono::minutes(1);
        startServer(limits);
        auto first = admittedClient();
        auto second = admittedClient();
        QVERIFY(first && second);
        // Nobody waits: answers keep their connections.
        QVERIFY(!first->get("/first").contains("Connection: close"));
        RawHttpClient newcomer(server->port());
        newcomer.send("GET /newcomer HTTP/1.1\r\n\r\n");
        // Queued by the kernel, neither refused nor answered, until the server
        // has seen it wait; from then on the next answer closes its connection.
        QByteArray answer;
        // When the server notices the newcomer is not fixed, so up to 20 answers are allowed for
        // it. Until then the newcomer must not have received a byte.
        for (int i = 0; i < 20 && !answer.contains("Connection: close"); ++i) {
            QVERIFY(newcomer.buffer.isEmpty() && newcomer.socket.bytesAvailable() == 0);
            answer = first->get("/first");
            QCOMPARE(body(answer), QByteArray("echo /first 0"));
        }
        // The loop also ends after 20 tries, so this tells whether the closing answer really came.
        QVERIFY(answer.contains("Connection: close"));
        QVERIFY(first->waitClosed());
        QCOMPARE(body(newcomer.response()), QByteArray("echo /newcomer 0"));
        // Nobody waits any more.
        const QByteArray again = second->get("/second");
        QCOMPARE(body(again), QByteArray("echo /second 0"));
        QVERIFY(!again.contains("Connection: close"));
        // The first client has gone and the newcomer has taken its place, which makes two again.
        QCOMPARE(server->connectionCount(), 2);
    }

    void makesRoomByClosingTheConnectionThatHasWaitedLongest()
    {
        HttpServer::Limits limits;
        limits.maxConnections = 3;
        // With zero, a waiting connection may be closed for a newcomer at once, without any time
        // passing.
        limits.evictIdleAfter = std::chrono::milliseconds(0);
        startServer(limits);
        std::vector<std::unique_ptr<RawHttpClient>> slow;
        for (int i = 0; i < 3; ++i) {
            // Admitted one after another, so slow[0] has waited the longest and slow[2] the
            // shortest.
            slow.push_back(admittedClient(partialHead));
            QVERIFY(slow.back());
        }
        // The normal ones stay open: room is made each time, not left behind by one that went.
        std::vector<std::unique_ptr<RawHttpClient>> normal;
        for (int i = 0; i < 2; ++i) {
            normal.push_back(std::make_unique<RawHttpClient>(server->port()));
            QCOMPARE(body(normal.back()->get("/test.cgi")), QByteArray("echo /test.cgi 0"));
            // Newcomer 0 displaces slow[0] and newcomer 1 displaces slow[1]. The limit of 3 is
            // then filled by slow[2] and the two normal ones.
            QVERIFY(slow[i]->waitClosed());
            QCOMPARE(slow[2]->socket.state(), QAbstractSocket::ConnectedState);
        }
        QVERIFY(received.size() == 2);
    }

    void closesAPartialHeadForRoomAtOnceButAnIdleConnectionOnlyAfterAWhile()
    {
        HttpServer::Limits limits;
        limits.maxConnections = 2;
        limits.evictIdleAfter = 300ms;
        startServer(limits);
        auto idle = admittedClient();
        auto busy = admittedClient();
        QVERIFY(idle && busy);
        // This answer starts the idle client's wait anew, which makes the other connection the
        // older one.
        QCOMPARE(body(idle->get("/idle")), QByteArray("echo /idle 0"));
        // Waiting longer than the idle one, but it has begun a head: it goes first.
        busy->send(partialHead);
        RawHttpClient newcomer(server->port());
        // No virtual time has passed, so the 300 ms cannot have made room: the connection with the
        // unfinished head was closed for it.
        QCOMPARE(body(newcomer.get("/newcomer")), QByteArray("echo /newcomer 0"));
        QVERIFY(busy->waitClosed());
        QCOMPARE(idle->socket.state(), QAbstractSocket::ConnectedState);

        // Later, one that has sent nothing for a while goes: the one idle the longest.
        RawHttpClient late(server->port());
        late.send("GET /late HTTP/1.1\r\n\r\n");
        letTheServerRead(late);
        // At 299 ms the idle client and the newcomer both keep their places, and the late one is
        // not yet among the two counted.
        scheduler.advance(299ms);
        QCOMPARE(server->connectionCount(), 2);
        // Now both have waited 300 ms since their answers. The idle client's answer came first, so
        // it is the one to go and the newcomer stays.
        scheduler.advance(1ms);
        QCOMPARE(body(late.response()), QByteArray("echo /late 0"));
        QVERIFY(idle->waitClosed());
        QCOMPARE(newcomer.socket.state(), QAbstractSocket::ConnectedState);
    }

    void aRequestHeadMustBeCompleteSoonAfterItBegins()
    {
        HttpServer::Limits limits;
        // Far apart on purpose: the 20 steps of 50 ms below add up to one second at most, so a
        // connection closed there cannot have met the idle time-out of a minute.
        limits.headTimeout = 300ms;
        limits.idleTimeout = 1min;
        startServer(limits);
        auto quiet = admittedClient();
        auto trickling = admittedClient("GET /sl");
        QVERIFY(quiet && trickling);
        // Its clock starts when the server reads the first byte: not before 300 ms from
        // here, and long before the idle time-out, however slowly the head trickles in.
        int steps = 0;
        // Ends as soon as one of the two connections has gone, with the number of steps it took.
        for (; steps < 20 && server->connectionCount() == 2; ++steps) {
            trickling->send("o");
            letTheServerRead(*trickling);
            scheduler.advance(50ms);
        }
        QCOMPARE(server->connectionCount(), 1);
        // Six steps of 50 ms make 300 ms. Fewer would mean the head was cut off before its time
        // was up.
        QVERIFY2(steps >= 6, qPrintable(QString::number(steps)));
        QVERIFY(trickling->waitClosed());
        // One that has not begun a request is held to the idle time-out only.
        QCOMPARE(quiet->socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(body(quiet->get("/quiet")), QByteArray("echo /quiet 0"));
        // The quiet client's request alone; the head that trickled in was not passed on.
        QVERIFY(received.size() == 1);
    }

    void stopDropsEveryConnection()
    {
        startServer();
        RawHttpClient first(server->port());
        RawHttpClient second(server->port());
        // Both connections must have been taken first, or stopping would have nothing to drop.
        QTRY_COMPARE(server->connectionCount(), 2);
        server->stop();
        QVERIFY(!server->isListening());
        // A stopped server reports port 0, so the old number cannot be mistaken for one in use.
        QCOMPARE(server->port(), quint16(0));
        QVERIFY(first.waitClosed());
        QVERIFY(second.waitClosed());
    }

    void startFailsOnABusyPort()
    {
        startServer();
        // It needs no handler, as it is not going to listen.
        HttpServer other(nullptr);
        QString error;
        // The same address and port as the running server, so the bind must fail and leave a
        // reason in the error.
        QVERIFY(!other.start(server->port(), &error, QHostAddress::LocalHost));
        QVERIFY(!error.isEmpty());
        QVERIFY(!other.isListening());
    }

    void speaksTlsWhenGivenACertificate()
    {
        QTemporaryDir directory;
        QString error;
        // The certificate is made for the name "localhost", which the address used below has to
        // match for the client to accept it.
        const auto files = TestCertificates::make(directory.path(), { QStringLiteral("localhost") }, &error);
        QVERIFY2(!files.certificate.isEmpty(), qPrintable(error));
        QFile keyFile(files.key);
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // If no certificate can be read, value(0) gives a null one instead of reading past the
        // list.
        tls.setLocalCertificate(QSslCertificate::fromPath(files.certificate).value(0));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        server = std::make_unique<HttpServer>(
            [](const HttpServerRequest& request, const HttpResponder& responder) {
                responder.send(HttpServerResponse::data("secret " + request.target));
            },
            scheduler);
        // Set before start(), so that the first connection is already encrypted.
        server->setTls(tls);
        QVERIFY(server->start(0, &error, QHostAddress::LocalHost));

        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(QStringLiteral("https://localhost:%1/x?y").arg(server->port())));
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        // This request accepts certificates from the test's own authority and no other, so nothing
        // has to be installed on the machine.
        trust.setCaCertificates(QSslCertificate::fromPath(files.caCertificate));
        request.setSslConfiguration(trust);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("secret /x?y"));

        // A client that speaks plain HTTP to it gets nothing and the server stays up.
        RawHttpClient plain(server->port());
        plain.send("GET / HTTP/1.1\r\n\r\n");
        // Without a TLS handshake the server closes the connection; the handler's answer does not
        // go out in the clear.
        QVERIFY(plain.waitClosed());
        // The same request once more shows that the failed handshake did not harm the listener.
        std::unique_ptr<QNetworkReply> again(manager.get(request));
        QTRY_VERIFY_WITH_TIMEOUT(again->isFinished(), 10000);
        QCOMPARE(again->error(), QNetworkReply::NoError);
    }

    void servesARealClientUploadingAForm()
    {
        HttpServer::Limits limits;
        // Lies between the two uploads below: 2 MiB must pass and 4 MiB must not.
        limits.maxBodyBytes = 3 * 1024 * 1024;
        startServer(limits);
        QNetworkAccessManager manager;
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/webcams2/Reflector").arg(server->port()));
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray(2 * 1024 * 1024, 'j')));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // 2 * 1024 * 1024 = 2097152, so the whole body reached the handler.
        QCOMPARE(reply->readAll(), QByteArray("echo /webcams2/Reflector 2097152"));

        std::unique_ptr<QNetworkReply> tooLarge(manager.post(request, QByteArray(4 * 1024 * 1024, 'j')));
        QTRY_VERIFY_WITH_TIMEOUT(tooLarge->isFinished(), 10000);
        // The client must get to read the status, not merely see its upload cut off.
        QCOMPARE(tooLarge->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 413);
    }
};

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_HttpServer.moc"
