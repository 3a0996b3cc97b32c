// The embedded server against peers on the same network that try to wear it
// out: a client that pipelines and never reads, clients that fill every slot
// or every descriptor with requests they never finish, a thousand viewers at
// once. Under each, the station's probe ("/test.cgi") is still answered. The
// server's time-outs run on virtual time.
#include "platform/http/HttpServer.h"
#include "platform/http/HttpStream.h"

#include "LoopbackSocket.h"
#include "ManualScheduler.h"
#include "RawHttpClient.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <memory>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {
const QByteArray partialHead = QByteArrayLiteral("GET /slow HTTP/1.1\r\nHost: x\r\nX-Never: ending");
const QByteArray partialBody
    = QByteArrayLiteral("POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nb");
const QByteArray frameRequest = QByteArrayLiteral("GET / HTTP/1.1\r\nHost: x\r\n\r\n");

QByteArray body(const QByteArray& response)
{
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

// A plain blocking socket on 127.0.0.1 that reads nothing unless asked: what
// it sends is exact, and what the server sends it stays in the kernel.
class RawPeer {
public:
    // A small receive buffer keeps what the kernel takes from the server small.
    explicit RawPeer(quint16 port, int receiveBufferBytes = 0)
        : descriptor(LoopbackSocket::connectTo(port, receiveBufferBytes))
        , connected(descriptor >= 0)
    {
    }
    ~RawPeer()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool isConnected() const { return connected; }
    // Whatever the kernel takes now, without waiting.
    qint64 send(const QByteArray& bytes)
    {
        const ssize_t sent = ::send(descriptor, bytes.constData(), static_cast<std::size_t>(bytes.size()),
            MSG_DONTWAIT | MSG_NOSIGNAL);
        return sent < 0 ? 0 : sent;
    }
    // Everything sent has reached the server's kernel.
    bool allDelivered() const
    {
        int unacknowledged = -1;
        return ::ioctl(descriptor, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
    }

private:
    int descriptor;
    bool connected = false;
};

// Lowers the process's descriptor limit so that exactly `free` more can be
// opened, and puts it back when it goes.
class DescriptorShortage {
public:
    explicit DescriptorShortage(int free)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        // The lowest free numbers are handed out first: fill every hole below
        // a limit just above what is open, then give back `free` of them.
        lowered.rlim_cur = highestOpen() + 1 + static_cast<rlim_t>(free);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (;;) {
            const int filler = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (filler < 0)
                break;
            fillers.push_back(filler);
        }
        for (int i = 0; i < free && !fillers.empty(); ++i) {
            ::close(fillers.back());
            fillers.pop_back();
        }
    }
    ~DescriptorShortage()
    {
        for (const int filler : fillers)
            ::close(filler);
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;

private:
    rlimit saved {};
    std::vector<int> fillers;

    static rlim_t highestOpen()
    {
        rlim_t highest = 0;
        const QStringList open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
        for (const QString& name : open)
            highest = std::max<rlim_t>(highest, name.toULong());
        return highest;
    }
};

// Room for a thousand client sockets beside the server's own, where the soft
// limit is lower than that; put back when it goes.
class DescriptorRoom {
public:
    explicit DescriptorRoom(rlim_t wanted)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit raised = saved;
        raised.rlim_cur = std::max(saved.rlim_cur, std::min(saved.rlim_max, wanted));
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    ~DescriptorRoom() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    DescriptorRoom(const DescriptorRoom&) = delete;
    DescriptorRoom& operator=(const DescriptorRoom&) = delete;

private:
    rlimit saved {};
};

// A viewer that asks for "/" again as soon as an answer is in, and comes back
// when the server closes its connection.
class Viewer : public QObject {
public:
    Viewer(quint16 serverPort)
        : port(serverPort)
    {
        connect(&socket, &QTcpSocket::connected, this, [this] { socket.write(frameRequest); });
        connect(&socket, &QTcpSocket::readyRead, this, [this] { readAnswers(); });
        // Queued: the socket has finished closing by then.
        connect(
            &socket, &QTcpSocket::disconnected, this,
            [this] { socket.connectToHost(QHostAddress::LocalHost, port); }, Qt::QueuedConnection);
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    int answers = 0;

private:
    quint16 port;
    QTcpSocket socket;
    QByteArray buffer;

    void readAnswers()
    {
        buffer += socket.readAll();
        for (;;) {
            const int headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd);
            const int at = head.indexOf("Content-Length: ");
            const int length = head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toInt();
            if (buffer.size() < headEnd + 4 + length)
                return;
            buffer.remove(0, headEnd + 4 + length);
            ++answers;
            if (!head.contains("Connection: close"))
                socket.write(frameRequest);
        }
    }
};
} // namespace

class TestHttpServerFloods : public QObject {
    Q_OBJECT
private:
    ManualScheduler scheduler;
    std::unique_ptr<HttpServer> server;
    QByteArray frame;
    int framesServed = 0;
    std::vector<HttpStream> streams;
    int streamsClosed = 0;

    // The station's entries as far as a flood meets them: the probe, and the frame for anything else.
    void startServer(HttpServer::Limits limits = {}, int frameBytes = 64 * 1024)
    {
        frame = QByteArray(frameBytes, 'j');
        server = std::make_unique<HttpServer>(
            [this](const HttpServerRequest& request, const HttpResponder& responder) {
                if (request.target == "/test.cgi") {
                    responder.send(HttpServerResponse::data("OK"));
                    return;
                }
                if (request.target == "/stream") {
                    streams.push_back(responder.stream(HttpServerResponse::text(200, {}, "x-parts"),
                        HttpStream::Events { {}, [this] { ++streamsClosed; } }));
                    return;
                }
                ++framesServed;
                responder.send(HttpServerResponse::data(frame));
            },
            scheduler);
        server->setLimits(limits);
        QString error;
        QVERIFY2(server->start(0, &error, QHostAddress::LocalHost), qPrintable(error));
    }

private slots:
    void init()
    {
        framesServed = 0;
        streamsClosed = 0;
    }
    void cleanup()
    {
        server.reset();
        streams.clear();
    }

    // A streaming answer waits for no request: it outlives the request
    // deadlines, is not closed to make room, and goes only with its client or
    // when its client takes nothing of it for the output time-out.
    void aStreamIsNeitherIdleNorClosedForRoom()
    {
        HttpServer::Limits limits;
        limits.maxConnections = 2;
        startServer(limits);
        RawHttpClient viewer(server->port());
        viewer.send("GET /stream HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(QTest::qWaitFor(
            [&] {
                viewer.buffer += viewer.socket.readAll();
                return streams.size() == 1 && viewer.buffer.contains("\r\n\r\n");
            },
            10000));
        QVERIFY(viewer.buffer.startsWith(
            "HTTP/1.1 200 OK\r\nContent-Type: x-parts\r\nConnection: close\r\n\r\n"));
        QVERIFY(!viewer.buffer.contains("Content-Length"));
        RawPeer silent(server->port());
        QVERIFY(QTest::qWaitFor([&] { return server->connectionCount() == 2; }, 10000));
        RawHttpClient probe(server->port());
        probe.send("GET /test.cgi HTTP/1.1\r\n\r\n");
        scheduler.advance(limits.evictIdleAfter);
        QCOMPARE(body(probe.response()), QByteArray("OK"));
        QVERIFY(streams[0].isOpen());
        scheduler.advance(30s);
        QVERIFY(streams[0].isOpen());
        streams[0].write("part-head|", QByteArray(16 * 1024, 'p'));
        QVERIFY(QTest::qWaitFor(
            [&] {
                viewer.buffer += viewer.socket.readAll();
                return viewer.buffer.endsWith("part-head|" + QByteArray(16 * 1024, 'p'));
            },
            10000));
        QCOMPARE(streamsClosed, 0);
        viewer.socket.abort();
        QVERIFY(QTest::qWaitFor([&] { return streamsClosed == 1; }, 10000));
        QVERIFY(!streams[0].isOpen());
        QCOMPARE(streams[0].unsentBytes(), qint64(0));
    }

    void aStreamWhoseClientTakesNothingIsClosedAfterTheOutputTimeOut()
    {
        startServer();
        RawPeer stalled(server->port(), 4096);
        const QByteArray request = "GET /stream HTTP/1.1\r\nHost: x\r\n\r\n";
        QCOMPARE(stalled.send(request), qint64(request.size()));
        QVERIFY(QTest::qWaitFor([&] { return streams.size() == 1; }, 10000));
        // Parts go whenever the last has left, until the socket holds them back.
        int written = 0;
        while (streams[0].unsentBytes() == 0 && written < 10000) {
            streams[0].write("h", QByteArray(64 * 1024, 'p'));
            ++written;
            QTest::qWait(1);
        }
        QVERIFY(streams[0].unsentBytes() > 0);
        scheduler.advance(server->limits().sendTimeout - 1ms);
        QVERIFY(streams[0].isOpen());
        scheduler.advance(1ms);
        QVERIFY(!streams[0].isOpen());
        QCOMPARE(streamsClosed, 1);
        QCOMPARE(server->connectionCount(), 0);
    }

    void aPipelinerThatNeverReadsIsHeldBackThenClosed()
    {
        startServer(HttpServer::Limits {}, 1024 * 1024);
        RawHttpClient probe(server->port());
        QCOMPARE(body(probe.get("/test.cgi")), QByteArray("OK"));
        RawPeer pipeliner(server->port(), 4096);
        QVERIFY(pipeliner.isConnected());
        const QByteArray thousand = frameRequest.repeated(1000);
        QCOMPARE(pipeliner.send(thousand), qint64(thousand.size()));
        QVERIFY(QTest::qWaitFor([&] { return pipeliner.allDelivered(); }, 10000));
        // The pipeliner's requests were waiting before the probe's: they have had their turn.
        QCOMPARE(body(probe.get("/test.cgi")), QByteArray("OK"));
        // Answers wait for it up to a small bound, then its requests wait in the kernel.
        const int served = framesServed;
        QVERIFY2(served < 20, qPrintable(QString::number(served)));

        // More requests later answer nothing, so they do not keep it open:
        // it goes 10 s after it last took any of its answers.
        scheduler.advance(5s);
        QCOMPARE(pipeliner.send(thousand), qint64(thousand.size()));
        QVERIFY(QTest::qWaitFor([&] { return pipeliner.allDelivered(); }, 10000));
        QCOMPARE(body(probe.get("/test.cgi")), QByteArray("OK"));
        QCOMPARE(framesServed, served);
        scheduler.advance(4999ms);
        QCOMPARE(server->connectionCount(), 2);
        scheduler.advance(1ms);
        QCOMPARE(server->connectionCount(), 1);
        QCOMPARE(body(probe.get("/test.cgi")), QByteArray("OK"));
    }

    // Peers fill the room, by the connection limit or by the process's
    // descriptors; the probe, which comes after all of them, is answered.
    void theProbeIsAnsweredWhenPeersFillTheRoom_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("peers");
        QTest::addColumn<bool>("byDescriptors");
        // Peers that have sent nothing can be closed for room only after a while.
        QTest::addColumn<bool>("silent");
        QTest::newRow("partial heads, connection limit") << partialHead << 200 << false << false;
        QTest::newRow("trickling bodies, connection limit") << partialBody << 200 << false << false;
        QTest::newRow("silent, connection limit") << QByteArray() << room << false << true;
        QTest::newRow("partial heads, out of descriptors") << partialHead << 200 << true << false;
        QTest::newRow("trickling bodies, out of descriptors") << partialBody << 200 << true << false;
        QTest::newRow("silent, out of descriptors") << QByteArray() << room << true << true;
    }
    void theProbeIsAnsweredWhenPeersFillTheRoom()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, peers);
        QFETCH(bool, byDescriptors);
        QFETCH(bool, silent);
        HttpServer::Limits limits;
        limits.maxConnections = byDescriptors ? 100000 : room;
        startServer(limits);
        std::vector<std::unique_ptr<RawPeer>> crowd;
        for (int i = 0; i < peers; ++i) {
            crowd.push_back(std::make_unique<RawPeer>(server->port()));
            QVERIFY(crowd.back()->isConnected());
            QCOMPARE(crowd.back()->send(bytes), qint64(bytes.size()));
        }
        RawHttpClient probe(server->port());
        QVERIFY(probe.socket.waitForConnected(10000));
        std::unique_ptr<DescriptorShortage> shortage;
        if (byDescriptors)
            shortage = std::make_unique<DescriptorShortage>(room);
        probe.send("GET /test.cgi HTTP/1.1\r\n\r\n");
        if (silent) {
            QVERIFY(QTest::qWaitFor([&] { return server->connectionCount() == room; }, 10000));
            scheduler.advance(server->limits().evictIdleAfter);
        }
        QCOMPARE(body(probe.response()), QByteArray("OK"));
    }

    void aTricklingRequestIsClosedAtItsDeadline_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("closedAtSeconds");
        // A head has its own, shorter time-out; the whole request, body included, 10 s.
        QTest::newRow("head") << QByteArray("GET /slow HTTP/1.1\r\n") << 5;
        QTest::newRow("body") << QByteArray("POST /slow HTTP/1.1\r\nContent-Length: 1000\r\n\r\n") << 10;
    }
    void aTricklingRequestIsClosedAtItsDeadline()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, closedAtSeconds);
        startServer();
        RawHttpClient probe(server->port());
        RawHttpClient trickling(server->port());
        trickling.send(bytes);
        QTRY_COMPARE(server->connectionCount(), 2);
        // Its first bytes are read at 0 s: the probe's answer comes after them.
        QVERIFY(QTest::qWaitFor([&] { return trickling.socket.bytesToWrite() == 0; }, 10000));
        QCOMPARE(body(probe.get("/test.cgi")), QByteArray("OK"));
        // A byte a second: none of them moves the deadline of the whole request.
        for (int second = 1; second < closedAtSeconds; ++second) {
            scheduler.advance(1s);
            trickling.send("x");
            QVERIFY(QTest::qWaitFor([&] { return trickling.socket.bytesToWrite() == 0; }, 10000));
            QCOMPARE(body(probe.get("/test.cgi")), QByteArray("OK"));
        }
        scheduler.advance(999ms);
        QCOMPARE(server->connectionCount(), 2);
        scheduler.advance(1ms);
        QVERIFY(trickling.waitClosed());
        QCOMPARE(body(probe.get("/test.cgi")), QByteArray("OK"));
    }

    // However many viewers poll "/" at once, each gets answers, not just the
    // first few hundred.
    void everyViewerIsAnswered()
    {
        constexpr int viewerCount = 1000;
        DescriptorRoom descriptors(4 * viewerCount);
        startServer(HttpServer::Limits {}, 4 * 1024);
        std::vector<std::unique_ptr<Viewer>> viewers;
        for (int i = 0; i < viewerCount; ++i)
            viewers.push_back(std::make_unique<Viewer>(server->port()));
        const auto unanswered = [&] {
            return std::count_if(
                viewers.begin(), viewers.end(), [](const auto& v) { return v->answers == 0; });
        };
        QVERIFY(QTest::qWaitFor([&] { return unanswered() == 0; }, 120000));
        RawHttpClient probe(server->port());
        QCOMPARE(body(probe.get("/test.cgi")), QByteArray("OK"));
        viewers.clear();
    }

private:
    static constexpr int room = 5;
};

QTEST_GUILESS_MAIN(TestHttpServerFloods)
#include "tst_HttpServerFloods.moc"
