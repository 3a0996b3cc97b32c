/*
 * Checks StationHttpClient over real loopback connections, mostly with the same cases run once as
 * a get and once as a multipart post, because the two differ in answer limits, retries and
 * connection reuse. Requests go out through send() and report into an Outcome while the event loop
 * runs. The server's record of requests and connections then shows what really went over the wire.
 * Beyond plain delivery, the cases cover answers that are too large, compressed or endless,
 * deadlines on virtual time, handles dropped at awkward moments, and posts that share a kept
 * connection. The last case asks KeptAlivePosts directly which URLs it takes.
 */
#include "LoopbackHttpServer.h"
#include "ManualScheduler.h"

#include "platform/http/KeptAlivePosts.h"
#include "platform/http/StationHttpClient.h"

#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;

namespace {
// Records which callback ran and with what. The shared counter shows a second callback, or one
// that should not have come at all.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    int calls = 0;
    bool done() const { return calls > 0; }
    // The lambdas point back to this object, so it has to outlive the request. Declaring it before
    // the request handle gives that order of destruction.
    HttpCallbacks callbacks()
    {
        return HttpCallbacks { [this](const HttpResponse& r) {
                                  response = r;
                                  ++calls;
                              },
            [this](const HttpError& e) {
                error = e;
                ++calls;
            } };
    }
};

// Picks the kind of request a data row sends, so that one test body can hold both to the same
// rules.
enum class Kind { Get, Post };

// Starts a request of the given kind. The post carries a small fixed form with one field and one
// file, enough for tests that look for the frame's bytes on the server. The caller must keep the
// returned handle, since dropping it cancels the request.
HttpRequestPtr send(StationHttpClient& client, Kind kind, const QUrl& url, std::chrono::milliseconds timeout,
    HttpCallbacks callbacks)
{
    if (kind == Kind::Get)
        return client.get(url, timeout, std::move(callbacks));
    MultipartForm form;
    form.fields = { { "id", "42" } };
    // The explicit length keeps the bytes after the embedded zero; without it the array would stop
    // after two bytes.
    form.files = { { "frame", "frame.jpg", "image/jpeg", QByteArray("\xff\xd8\x00jpeg\xff\xd9", 9) } };
    return client.postMultipart(url, form, timeout, std::move(callbacks));
}

// Shared data table for tests that need no column but the kind; their _data functions just call
// it.
void bothKinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("get") << Kind::Get;
    QTest::newRow("post") << Kind::Post;
}

// Text answers may be larger than the answers to frame uploads.
qint64 limitFor(Kind kind)
{
    // Taken from the client's own constants, so the tests around the limits follow when a limit is
    // changed.
    return kind == Kind::Get ? HttpClient::maxAnswerBytes : HttpClient::maxUploadAnswerBytes;
}

// Builds a chunked answer out of whole 16 KiB chunks, so the body is rounded up: 20000 bytes asked
// for give two chunks, 32768 bytes. The body has exactly the requested size only for multiples of
// 16384. Without `ended` the closing zero chunk is left out and the client can't take the answer
// as complete.
QByteArray chunked(qint64 bytes, bool ended)
{
    QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray chunk(16 * 1024, 'x');
    // Each chunk is its size in hex, a line end, the data and another line end; 16384 is written
    // as 4000.
    for (qint64 sent = 0; sent < bytes; sent += chunk.size())
        answer += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    if (ended)
        answer += "0\r\n\r\n";
    return answer;
}
// `bytes` zeros gzip-compressed, made by the system's gzip so the test holds
// the small result only.
QByteArray gzippedZeros(qint64 bytes)
{
    QProcess gzip;
    gzip.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/zero | gzip -9 -c").arg(bytes) });
    // The exit code of the pipeline is that of gzip, its last command. A failure gives an empty
    // array, which the caller has to check for.
    if (!gzip.waitForFinished(60000) || gzip.exitCode() != 0)
        return {};
    return gzip.readAllStandardOutput();
}

// The process's highest resident size so far.
qint64 peakResidentKiB()
{
    // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so a test compares
    // two readings and looks at the growth.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Answers every connection with a head, then one byte of the body every few
// milliseconds: never silent, never done.
class DrippingServer : public QObject {
public:
    // Both connections use lambdas with this object as context, so they end with it. The sockets
    // are served by the event loop of the thread that made the server, which must therefore keep
    // running for bytes to drip.
    DrippingServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // A pending socket belongs to the QTcpServer at first. Taking it over as a child
                // ties its life to this object, and the vector holds plain pointers to it.
                socket->setParent(this);
                sockets.push_back(socket);
                // At one byte per 10 ms the 50000 bytes promised would take 500 s, so the answer
                // can't complete during a test.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 50000\r\n\r\n");
            }
        });
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QTcpSocket* socket : sockets) {
                // Closed sockets stay in the list, so the state is checked before writing. Only
                // bytes the socket took are counted, over all connections together.
                if (socket->state() == QAbstractSocket::ConnectedState && socket->write("x", 1) == 1)
                    ++dripped;
            }
        });
        timer.start(10);
    }
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    // The port is known only once listen() has succeeded.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/hb.php?").arg(server.serverPort())); }
    // Counts the connections not yet closed, so a test can see the client hang up.
    int open() const
    {
        return int(std::count_if(sockets.begin(), sockets.end(),
            [](QTcpSocket* socket) { return socket->state() == QAbstractSocket::ConnectedState; }));
    }

    int dripped = 0;

private:
    QTcpServer server;
    QTimer timer;
    std::vector<QTcpSocket*> sockets; // children
};
} // namespace

// addColumn and QFETCH carry Kind through Qt's meta-type system. The macro specialises a Qt
// template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Kind)

class TestStationHttpClient : public QObject {
    Q_OBJECT
private slots:
    // The error statuses belong here because an answer with 404 or 500 is still a response,
    // delivered with its body.
    void getDeliversStatusAndBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("ok") << 200;
        QTest::newRow("not found") << 404;
        QTest::newRow("server error") << 500;
    }
    void getDeliversStatusAndBody()
    {
        QFETCH(int, status);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([status](const auto&) { return LoopbackHttpServer::response(status, "a;b\nc"); });
        StationHttpClient client;
        Outcome outcome;
        auto request = client.get(server.url("/login.php?user=u&pass=p"), 5s, outcome.callbacks());
        // Twice the request's own limit, so that a hanging request shows up as its time-out error
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->status, status);
        QCOMPARE(outcome.response->body, QByteArray("a;b\nc"));
        QCOMPARE(outcome.response->text, QString("a;b\nc"));
        QCOMPARE(server.received.size(), size_t(1));
        QCOMPARE(server.received[0].method, QByteArray("GET"));
        QCOMPARE(server.received[0].target, QByteArray("/login.php?user=u&pass=p"));
        QCOMPARE(request->url(), server.url("/login.php?user=u&pass=p"));
    }

    // The text is decoded by the charset in the Content-Type, quoted or not and in either case.
    // Where none is named, or an unknown one, each byte becomes one character: c3 a9 gives two
    // characters there, but a single one as UTF-8.
    void textFollowsDeclaredCharset_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8") << QByteArray("text/plain; charset=utf-8") << QByteArray("caf\xc3\xa9")
                               << QString::fromUtf8("caf\xc3\xa9");
        QTest::newRow("quoted") << QByteArray("text/html;charset=\"UTF-8\"") << QByteArray("\xc3\xa9")
                                << QString::fromUtf8("\xc3\xa9");
        QTest::newRow("none is latin-1")
            << QByteArray("text/plain") << QByteArray("caf\xc3\xa9") << QString::fromLatin1("caf\xc3\xa9");
        QTest::newRow("unknown is latin-1") << QByteArray("text/plain; charset=x-no-such")
                                            << QByteArray("\xe9") << QString::fromLatin1("\xe9");
        QTest::newRow("latin-1 named") << QByteArray("text/plain; charset=ISO-8859-1") << QByteArray("\xe9")
                                       << QString::fromLatin1("\xe9");
    }
    void textFollowsDeclaredCharset()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder(
            [&](const auto&) { return LoopbackHttpServer::response(200, body, contentType); });
        StationHttpClient client;
        Outcome outcome;
        auto request = client.get(server.url("/"), 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->text, text);
    }

    void postFormSendsUtf8FieldsInOrder()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        StationHttpClient client;
        Outcome outcome;
        const FormFields fields { { "email", "a@b.example" },
            { "pass", QString::fromUtf8("p\xc3\xa4ss word") }, { "user", "z&x=1" } };
        auto request = client.postForm(server.url("/register.php"), fields, 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.response);
        QCOMPARE(server.received.size(), size_t(1));
        const auto& sent = server.received[0];
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.target, QByteArray("/register.php"));
        QVERIFY(sent.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
        // The separators inside a value are escaped: z&x=1 goes out as z%26x%3D1 and can't be
        // split into two fields. A space is %20 here, not '+'.
        QCOMPARE(sent.body, QByteArray("email=a%40b.example&pass=p%C3%A4ss%20word&user=z%26x%3D1"));
    }

    void postMultipartSendsFieldsThenFiles()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        StationHttpClient client;
        Outcome outcome;
        MultipartForm form;
        form.fields = { { "id", "42" }, { "path", "cams/7" } };
        form.files = { { "frame", "frame.jpg", "image/jpeg", QByteArray("\xff\xd8\x00jpeg\xff\xd9", 9) } };
        auto request = client.postMultipart(server.url("/webcams2/Reflector"), form, 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.response);
        const auto& sent = server.received.at(0);
        QCOMPARE(sent.method, QByteArray("POST"));
        const QByteArray type = sent.headers.value("content-type");
        QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
        // An unquoted boundary of letters and digits, which every form parser reads.
        QVERIFY2(QRegularExpression("^multipart/form-data; boundary=[A-Za-z0-9]+$")
                     .match(QString::fromLatin1(type))
                     .hasMatch(),
            type.constData());
        // Takes what follows the first '=' of the header and puts two dashes before it, as the
        // delimiter lines in the body have it.
        const QByteArray boundary = "--" + type.mid(type.indexOf('=') + 1);
        const int id = sent.body.indexOf("Content-Disposition: form-data; name=\"id\"\r\n\r\n42\r\n");
        const int path = sent.body.indexOf("Content-Disposition: form-data; name=\"path\"\r\n\r\ncams/7\r\n");
        const int frame = sent.body.indexOf("name=\"frame\"; filename=\"frame.jpg\"");
        // A part that is missing has position -1 and breaks the chain, so this checks presence and
        // order together.
        QVERIFY(id > 0 && path > id && frame > path);
        QVERIFY(sent.body.indexOf("Content-Type: image/jpeg") > frame);
        // The 15 bytes are 4 for the blank line, 9 of file data with its zero byte, and 2 for the
        // line end before the closing delimiter.
        QVERIFY(sent.body.contains(QByteArray("\r\n\r\n\xff\xd8\x00jpeg\xff\xd9\r\n", 15) + boundary + "--"));
    }

    void failsOnlyWhenNoResponseArrives_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("answer");
        for (const Kind kind : { Kind::Get, Kind::Post }) {
            const char* name = kind == Kind::Get ? "get" : "post";
            QTest::addRow("%s: closed before any reply", name) << kind << LoopbackHttpServer::hangUp();
            // Promises 50 bytes and delivers 5; the part that did arrive must not be passed off as
            // a response.
            QTest::addRow("%s: body cut short", name)
                << kind << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort");
        }
        // Qt asks for compressed answers and unpacks them; the posts ask for none.
        QTest::newRow("get: corrupt compressed body")
            << Kind::Get
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 10\r\n\r\nnotgzipped");
    }
    void failsOnlyWhenNoResponseArrives()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, answer);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([&](const auto&) { return answer; });
        StationHttpClient client;
        Outcome outcome;
        auto request = send(client, kind, server.url("/"), 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        // Whatever is tried again underneath, the caller hears about the request once.
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.error);
        QVERIFY(!outcome.error->timedOut);
        QVERIFY(!outcome.error->description.isEmpty());
        // A post's fresh connection lost is not tried again (Qt tries once more).
        if (kind == Kind::Post)
            QCOMPARE(server.received.size(), size_t(1));
    }

    // An answer past its limit fails as it streams in, long before its end
    // (which never comes here): nothing waits for the rest or holds it.
    void anAnswerPastItsLimitFails_data()
    {
        QTest::addColumn<Kind>("kind");
        // An index into the answers array of the test below, whose order has to match these rows.
        QTest::addColumn<int>("shape");
        for (const Kind kind : { Kind::Get, Kind::Post }) {
            const char* name = kind == Kind::Get ? "get" : "post";
            QTest::addRow("%s: a gigabyte declared, none sent", name) << kind << 0;
            QTest::addRow("%s: a gigabyte declared, twice the limit sent", name) << kind << 1;
            QTest::addRow("%s: chunks past the limit, no end", name) << kind << 2;
            QTest::addRow("%s: no length, past the limit, never closed", name) << kind << 3;
        }
    }
    void anAnswerPastItsLimitFails()
    {
        QFETCH(Kind, kind);
        QFETCH(int, shape);
        // Twice the limit of the kind at hand, so an answer that is cut off at the limit is
        // clearly not at its end.
        const qint64 sent = 2 * limitFor(kind);
        const QByteArray declared = "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n";
        // In row order: a head declaring 1 GiB and nothing more, the same head with data past the
        // limit, chunks without an end, and a body with no length at all. The first must fail on
        // the declared length alone, since no body byte ever comes.
        const QByteArray answers[] = { declared, declared + QByteArray(int(sent), 'x'), chunked(sent, false),
            "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(int(sent), 'x') };
        const QByteArray answer = answers[shape];
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // The connection stays open: only the client can end the request.
        server.setKeepAlive(true);
        server.setResponder([&](const auto&) { return answer; });
        StationHttpClient client;
        Outcome outcome;
        // The 60 s limit lies far beyond the 10 s wait below, so a time-out can't be what ends the
        // request.
        auto request = send(client, kind, server.url("/getServers.php?id=1"), 60s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.error);
        QVERIFY(!outcome.error->timedOut);
        QCOMPARE(outcome.error->description, QString("The answer is too large"));
        // The server keeps its side open, so the count drops to zero only when the client closes
        // the connection.
        QTRY_VERIFY_WITH_TIMEOUT(server.openConnections() == 0, 10000);
    }

    // A compressed answer is never inflated: the client asks for none, and
    // one that comes anyway fails at its head. A gzip bomb (256 MiB of
    // zeros in some 250 KiB) leaves the memory where it was.
    void aCompressedAnswerIsRefusedUninflated_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("refused");
        QTest::newRow("gzip bomb") << QByteArray("gzip") << true;
        // Encoding names are compared without regard to case. The body is the same gzip data as in
        // the first row, because the refusal goes by the header and not by the content.
        QTest::newRow("deflate, in capitals") << QByteArray("DEFLATE") << true;
        QTest::newRow("identity named") << QByteArray("identity") << false;
    }
    void aCompressedAnswerIsRefusedUninflated()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, refused);
        const QByteArray bomb = gzippedZeros(256 * 1024 * 1024);
        QVERIFY(!bomb.isEmpty());
        // The compressed size is below the answer limit, so the size check can't be what refuses
        // it.
        QVERIFY(bomb.size() < HttpClient::maxAnswerBytes);
        const QByteArray body = refused ? bomb : QByteArray("a;b");
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: "
            + encoding + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([&](const auto&) { return answer; });
        StationHttpClient client;
        Outcome outcome;
        // Read after the answer has been built, so the memory for preparing it is already in the
        // figure and only what the request adds is measured.
        const qint64 peakBefore = peakResidentKiB();
        auto request = client.get(server.url("/getServers.php?id=1"), 60s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QCOMPARE(server.received.at(0).headers.value("accept-encoding"), QByteArray("identity"));
        // The control row: an answer that names identity as its encoding is not compressed and has
        // to come through whole.
        if (!refused) {
            QVERIFY(outcome.response);
            QCOMPARE(outcome.response->body, QByteArray("a;b"));
            return;
        }
        QVERIFY(outcome.error);
        // The message names the encoding in lower case: DEFLATE is reported as deflate.
        QCOMPARE(outcome.error->description,
            QStringLiteral("The answer is compressed (%1), which was not asked for")
                .arg(QString::fromLatin1(encoding.toLower())));
        // The bound is 32 MiB, an eighth of the 256 MiB that the body would unpack to.
        QVERIFY2(peakResidentKiB() - peakBefore < 32 * 1024,
            qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peakResidentKiB() - peakBefore)));
    }

    // The counterpart of the tests past the limit: a body of exactly the limit is still accepted,
    // whether its size is declared up front or only adds up from chunks.
    void anAnswerAtItsLimitIsWhole_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("lengthDeclared");
        QTest::newRow("get, length") << Kind::Get << true;
        QTest::newRow("get, chunks") << Kind::Get << false;
        QTest::newRow("post, length") << Kind::Post << true;
        QTest::newRow("post, chunks") << Kind::Post << false;
    }
    void anAnswerAtItsLimitIsWhole()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, lengthDeclared);
        const qint64 limit = limitFor(kind);
        // The chunked form gives exactly the limit as long as that is a multiple of the 16 KiB
        // chunk; otherwise the body would be rounded up past it.
        const QByteArray answer = lengthDeclared
            ? LoopbackHttpServer::response(200, QByteArray(int(limit), 'x'))
            : chunked(limit, true);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([&](const auto&) { return answer; });
        StationHttpClient client;
        Outcome outcome;
        auto request = send(client, kind, server.url("/"), 60s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY2(outcome.response, outcome.error ? qPrintable(outcome.error->description) : "");
        QCOMPARE(outcome.response->body.size(), int(limit));
    }

    void refusedConnectionFails_data() { bothKinds(); }
    void refusedConnectionFails()
    {
        QFETCH(Kind, kind);
        // Listening on port 0 and closing again yields a port number that was free a moment ago,
        // so connecting to it is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        StationHttpClient client;
        Outcome outcome;
        auto request = send(
            client, kind, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->description, QString("Connection refused"));
    }

    void silentServerTimesOut_data() { bothKinds(); }
    void silentServerTimesOut()
    {
        QFETCH(Kind, kind);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([](const auto&) { return QByteArray(); });
        StationHttpClient client;
        Outcome outcome;
        // The request's 200 ms limit is far below the 10 s wait, so it is the client that gives up
        // first.
        auto request = send(client, kind, server.url("/hb.php?"), 200ms, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.error);
        QVERIFY(outcome.error->timedOut);
        QCOMPARE(outcome.error->description, QString("The request timed out"));
    }

    // The time-out counts from the start of the request, not only silence.
    void aDrippingAnswerEndsAtItsDeadline_data() { bothKinds(); }
    void aDrippingAnswerEndsAtItsDeadline()
    {
        QFETCH(Kind, kind);
        DrippingServer server;
        QVERIFY(server.listen());
        // The deadline runs on this scheduler's virtual time while the sockets work in real time,
        // so the 30 s pass only when the test advances them.
        ManualScheduler scheduler;
        StationHttpClient client(scheduler);
        Outcome outcome;
        auto request = send(client, kind, server.url(), 30s, outcome.callbacks());
        // Waits until body bytes are flowing, so the deadline meets an answer in progress and not
        // a connection still being made.
        QTRY_VERIFY_WITH_TIMEOUT(server.dripped >= 5, 10000);
        // Stops at 29.999 s. Running the pending events afterwards gives a request that ended too
        // early the chance to show it; the last millisecond then reaches the deadline.
        scheduler.advance(30s - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!outcome.done());
        scheduler.advance(1ms);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.error);
        QVERIFY(outcome.error->timedOut);
        QCOMPARE(outcome.error->description, QString("The request timed out"));
        QTRY_COMPARE_WITH_TIMEOUT(server.open(), 0, 10000);
    }

    void destroyingTheRequestDetachesIt_data() { bothKinds(); }
    void destroyingTheRequestDetachesIt()
    {
        QFETCH(Kind, kind);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([](const auto&) { return QByteArray(); });
        StationHttpClient client;
        Outcome outcome;
        auto request = send(client, kind, server.url("/getServers.php?id=1"), 5s, outcome.callbacks());
        // The request has to be in flight before its handle is dropped, or the test would prove
        // nothing about cancelling.
        QTRY_VERIFY_WITH_TIMEOUT(!server.received.empty(), 10000);
        request.reset();
        QTRY_VERIFY_WITH_TIMEOUT(server.openConnections() == 0, 10000);
        // Runs what is still queued, so that a callback coming late would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(outcome.calls, 0);
    }

    void callbackMayDestroyItsRequest_data() { bothKinds(); }
    void callbackMayDestroyItsRequest()
    {
        QFETCH(Kind, kind);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        StationHttpClient client;
        HttpRequestPtr request;
        bool finished = false;
        request = send(client, kind, server.url("/"), 5s,
            HttpCallbacks { [&](const HttpResponse&) {
                               // Destroys the request from inside its own callback. The next line
                               // still writes through a capture, so the callback itself must
                               // survive until it returns.
                               request.reset();
                               finished = true;
                           },
                {} });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QVERIFY(!request);
    }

    void requestMayOutliveItsClient_data() { bothKinds(); }
    // The inner block ends the client while its request is still unanswered. The handle left over
    // must then be releasable, and no callback may run in either step.
    void requestMayOutliveItsClient()
    {
        QFETCH(Kind, kind);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([](const auto&) { return QByteArray(); });
        Outcome outcome;
        HttpRequestPtr request;
        {
            StationHttpClient client;
            request = send(client, kind, server.url("/"), 5s, outcome.callbacks());
            QTRY_VERIFY_WITH_TIMEOUT(!server.received.empty(), 10000);
        }
        request.reset();
        QCoreApplication::processEvents();
        QCOMPARE(outcome.calls, 0);
    }

    // Frames go up several times a second: one connection carries them all.
    void successivePostsShareOneConnection()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setKeepAlive(true);
        server.setResponder([](const auto&) { return LoopbackHttpServer::keptResponse(200, "OK"); });
        StationHttpClient client;
        // The handle lives for one turn of the loop, so each request is destroyed before the next
        // starts. The connection must therefore be held by the client and not by the request.
        for (int frame = 0; frame < 3; ++frame) {
            Outcome outcome;
            auto request
                = send(client, Kind::Post, server.url("/webcams2/Reflector"), 5s, outcome.callbacks());
            QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
            QVERIFY(outcome.response);
            QCOMPARE(outcome.response->status, 200);
            QCOMPARE(outcome.response->text, QString("OK"));
        }
        QCOMPARE(server.received.size(), size_t(3));
        // Three requests over one accepted connection is the proof of reuse.
        QCOMPARE(server.acceptedConnections(), 1);
        for (const auto& sent : server.received)
            QVERIFY(sent.body.contains("\xff\xd8\x00jpeg\xff\xd9"));
    }

    // The server may close a kept connection while it lies idle, or just as
    // the next request goes out: the request goes once more on a fresh one.
    void aPostLostOnAKeptConnectionIsSentOnceMore_data()
    {
        QTest::addColumn<bool>("closedWhileIdle");
        // Requests the server sees in all. Closed while idle, the second post arrives once, which
        // makes 2. Closed on arrival, it is received, lost and received again, which makes 3.
        QTest::addColumn<size_t>("requestsSeen");
        QTest::newRow("closed while idle") << true << size_t(2);
        QTest::newRow("closed as the next request came") << false << size_t(3);
    }
    void aPostLostOnAKeptConnectionIsSentOnceMore()
    {
        QFETCH(bool, closedWhileIdle);
        QFETCH(size_t, requestsSeen);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setKeepAlive(true);
        server.setResponder([&](const auto&) {
            // The current request is already in the list when the responder runs, so 2 means the
            // second post's first try. The retry finds 3 there and is answered.
            const bool hangUp = !closedWhileIdle && server.received.size() == 2;
            return hangUp ? LoopbackHttpServer::hangUp() : LoopbackHttpServer::keptResponse(200, "OK");
        });
        StationHttpClient client;
        Outcome first;
        auto request = send(client, Kind::Post, server.url("/"), 5s, first.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(first.done(), 10000);
        QVERIFY(first.response);
        if (closedWhileIdle) {
            server.closeConnections();
            // Runs the event loop briefly so that the client can notice the closed connection
            // before it posts again.
            QTest::qWait(50);
        }
        Outcome second;
        request = send(client, Kind::Post, server.url("/"), 5s, second.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(second.done(), 10000);
        QVERIFY2(second.response, second.error ? qPrintable(second.error->description) : "");
        QCOMPARE(second.response->status, 200);
        QCOMPARE(server.received.size(), requestsSeen);
        // Two in both rows: the kept connection that was lost and the fresh one that replaced it.
        QCOMPARE(server.acceptedConnections(), 2);
    }

    // Qt's policy decides on redirects, as for every other request.
    void aRedirectedPostFollowsQtsPolicy()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([&](const LoopbackHttpServer::Received& request) {
            if (request.target == "/moved")
                return LoopbackHttpServer::response(200, "there");
            // A 307 keeps method and body, so the frame must be posted again in full to the new
            // address; the checks at the end look at the last request for that.
            return QByteArray("HTTP/1.1 307 Temporary Redirect\r\nLocation: /moved\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n");
        });
        StationHttpClient client;
        Outcome outcome;
        auto request = send(client, Kind::Post, server.url("/webcams2/Reflector"), 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->text, QString("there"));
        QCOMPARE(server.received.back().method, QByteArray("POST"));
        QVERIFY(server.received.back().body.contains("\xff\xd8\x00jpeg\xff\xd9"));
    }

    // Names the cases in which a post may use the kept connections: plain http with no user in the
    // URL and no proxy. TLS, credentials in the URL or a proxy each rule it out.
    void postsOfTheirOwnOnlyWhereQtWouldGoStraight_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("proxied");
        QTest::addColumn<bool>("carried");
        QTest::newRow("plain") << "http://img.example:8080/webcams2/Reflector" << false << true;
        QTest::newRow("TLS") << "https://img.example/webcams2/Reflector" << false << false;
        QTest::newRow("a user in the URL") << "http://u:p@img.example/webcams2/Reflector" << false << false;
        QTest::newRow("through a proxy") << "http://img.example/webcams2/Reflector" << true << false;
    }
    void postsOfTheirOwnOnlyWhereQtWouldGoStraight()
    {
        QFETCH(QString, url);
        QFETCH(bool, proxied);
        QFETCH(bool, carried);
        // The application proxy is shared by the whole process. It is put back before the
        // comparison, because a failed QCOMPARE leaves the function at once and later tests would
        // run with the proxy still set.
        const QNetworkProxy before = QNetworkProxy::applicationProxy();
        if (proxied)
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", 3128));
        const bool result = KeptAlivePosts::carries(QUrl(url));
        QNetworkProxy::setApplicationProxy(before);
        QCOMPARE(result, carried);
    }
};

// Runs the tests on a QCoreApplication: they need an event loop but no display.
QTEST_GUILESS_MAIN(TestStationHttpClient)
#include "tst_StationHttpClient.moc"
