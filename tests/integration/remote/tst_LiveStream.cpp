// The live stream of the station's own server over real loopback connections:
// what a viewer of "/stream" and "/live" sees on the wire, with the stream's
// clock and the server's time-outs on the test's scheduler.
#include "LogCapture.h"
#include "LoopbackSocket.h"
#include "MultipartParts.h"
#include "StreamViewer.h"
#include "TestFrameSource.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "remote/MyHTTPServer.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Equals the stream's default step, the 100 ms of the default row in rateSettingSetsTheStep_data.
// Tests that leave the rate alone rely on one advance by this much being one step.
constexpr std::chrono::milliseconds step { 100 };

// Pictures that JPEG cannot squeeze much, so a few of them fill a socket.
std::vector<FramePtr> noisyFrames(int count)
{
    // The fixed seed gives the same pictures on each run, so sizes and step counts do not vary by
    // chance.
    std::mt19937 random(7);
    std::vector<FramePtr> frames;
    for (int i = 0; i < count; ++i) {
        auto pixels = std::make_shared<std::vector<quint32>>(320 * 240);
        // The low 24 bits are random colour and the top byte is full alpha, so the 76,800 pixels
        // are opaque noise.
        for (quint32& pixel : *pixels)
            pixel = 0xff000000u | (random() & 0xffffffu);
        frames.push_back(TestFrames::fromPixels(320, 240, pixels));
    }
    return frames;
}

// A viewer that asks for the stream and then never reads, with a small
// receive buffer so that the server's output backs up soon.
class StalledViewer {
public:
    // A failure is recorded in connected and not thrown. A test that needs the stalled viewer
    // itself should check that flag or wait for the viewer count.
    explicit StalledViewer(quint16 port)
    {
        descriptor = LoopbackSocket::connectTo(port, 4096);
        connected = descriptor >= 0;
        const QByteArray request = "GET /stream HTTP/1.1\r\nHost: station\r\n\r\n";
        // The send is skipped when the connection failed, and a request that went out only in part
        // counts as a failure too.
        connected = connected && ::send(descriptor, request.constData(), request.size(), 0) == request.size();
    }
    ~StalledViewer() { ::close(descriptor); }
    // What has come so far and was not read yet, without waiting.
    QByteArray readWaiting()
    {
        QByteArray got;
        char buffer[65536];
        ssize_t size = 0;
        // With MSG_DONTWAIT, recv gives -1 when nothing is waiting and 0 when the server has
        // closed, and both end the loop. Emptying the buffer lets the server send more, so a later
        // call may find new data.
        while ((size = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            got.append(buffer, static_cast<int>(size));
        return got;
    }
    // A copy would close the same descriptor a second time.
    StalledViewer(const StalledViewer&) = delete;
    StalledViewer& operator=(const StalledViewer&) = delete;
    bool connected = false;

private:
    int descriptor = -1;
};
} // namespace

// Settings, scheduler and frame source live as long as the class, while each test gets a new
// server. The server is declared after the objects it refers to and is therefore destroyed before
// them.
class TestLiveStream : public QObject {
    Q_OBJECT
    TestPlatform test;
    TestFrameSource frames { test };
    std::unique_ptr<MyHTTPServer> server;
    // Ends with its own line break because it is handed over as a complete header line.
    const QByteArray right = "Authorization: Basic " + QByteArray("alice:s3cret").toBase64() + "\r\n";

    LiveStream& stream() { return server->liveStream(); }
    // The count changes when the server handles a connection or its end, so this keeps the event
    // loop running for up to ten real seconds and returns false if the number is not reached.
    bool waitViewers(int count)
    {
        return QTest::qWaitFor([&] { return stream().viewerCount() == count; }, 10000);
    }

private slots:
    // The server is already running when a test body changes settings, so the tests depend on it
    // reading the viewer limit, rate and password when a request comes in.
    void init()
    {
        server = std::make_unique<MyHTTPServer>(
            *test.settings, test.bus, test.scheduler, test.config, frames.source);
        QString error;
        QVERIFY2(server->start(&error), qPrintable(error));
    }
    void cleanup()
    {
        // The server goes first, so that no viewer is being served while the frame and the
        // settings are taken away. Qt Test runs cleanup after a failed test too, which keeps one
        // failure from spreading to the next test.
        server.reset();
        frames.frame().swap(nullptr);
        for (const char* key :
            { Keys::SETTS_SECURE, Keys::SETTS_STREAM_VIEWERS, Keys::SETTS_STREAM_RATE, Keys::SETTS_CAM_NAME })
            test.settings->remove(key);
    }

    void streamIsMultipartJpegOfTheCurrentPicture()
    {
        const auto pictures = noisyFrames(2);
        frames.frame().swap(pictures[0]);
        StreamViewer viewer(server->port());
        QVERIFY(viewer.waitHead());
        QCOMPARE(viewer.status(), 200);
        const QByteArray type = viewer.header("Content-Type");
        QVERIFY2(type.startsWith("multipart/x-mixed-replace; boundary="), type.constData());
        // The stream has no length to announce, so the end of the connection marks its end.
        QVERIFY(viewer.header("Content-Length").isEmpty());
        QCOMPARE(viewer.header("Connection"), QByteArray("close"));
        // The first picture comes at once, before any step of the clock.
        QVERIFY(viewer.waitPictures(1));
        // Compares bytes, not just the picture: the viewer gets the source's JPEG exactly as
        // encoded.
        QCOMPARE(viewer.pictures[0], *frames.source.streamJpeg());
        frames.frame().swap(pictures[1]);
        test.scheduler.advance(step);
        QVERIFY(viewer.waitPictures(2));
        QCOMPARE(viewer.pictures[1], *frames.source.streamJpeg());
        QCOMPARE(TestFrames::decodeJpeg(viewer.pictures[1]).size(), QSize(320, 240));
        QCOMPARE(viewer.malformed, 0);
        // A parser that goes by the boundary alone reads the same parts.
        const QList<MultipartPart> parts = multipartParts(type, viewer.body + "\r\n--zelvanorframe--");
        QCOMPARE(parts.size(), 2);
        for (int i = 0; i < parts.size(); ++i) {
            QCOMPARE(parts[i].contentType, QByteArray("image/jpeg"));
            QCOMPARE(parts[i].body, viewer.pictures[i]);
        }
    }

    void everyViewerSharesOnePicturePerStep()
    {
        const auto pictures = noisyFrames(3);
        frames.frame().swap(pictures[0]);
        StreamViewer first(server->port());
        QVERIFY(first.waitPictures(1));
        StreamViewer second(server->port());
        StreamViewer third(server->port(), "/stream?fresh=1");
        QVERIFY(second.waitPictures(1));
        QVERIFY(third.waitPictures(1));
        // The two later viewers were given the picture already taken for the first, without a step
        // of the clock and without another encoding.
        QCOMPARE(stream().picturesTaken(), quint64(1));
        // Steps without a new frame send nothing new.
        test.scheduler.advance(step * 3);
        // Each round brings one new frame and one step, so the total is 1 + 2 = 3 pictures taken,
        // not 9 for three viewers. The final size of 3 also shows that the three idle steps sent
        // nothing.
        for (int i = 1; i <= 2; ++i) {
            frames.frame().swap(pictures[i]);
            test.scheduler.advance(step);
            for (StreamViewer* viewer : { &first, &second, &third })
                QVERIFY(viewer->waitPictures(i + 1));
        }
        QCOMPARE(stream().picturesTaken(), quint64(3));
        QCOMPARE(first.pictures, second.pictures);
        QCOMPARE(first.pictures, third.pictures);
        QCOMPARE(first.pictures.size(), 3);
    }

    void nothingIsTakenWhileNobodyWatches()
    {
        const auto pictures = noisyFrames(3);
        frames.frame().swap(pictures[0]);
        // A second is ten default steps, in which a running stream would have taken the waiting
        // picture.
        test.scheduler.advance(std::chrono::seconds(1));
        QCOMPARE(stream().picturesTaken(), quint64(0));
        {
            StreamViewer viewer(server->port());
            QVERIFY(viewer.waitPictures(1));
            frames.frame().swap(pictures[1]);
            test.scheduler.advance(step);
            QVERIFY(viewer.waitPictures(2));
        }
        // The server learns of the closed connection through the event loop. Advancing before that
        // could still take a picture for a viewer who has left.
        QVERIFY(waitViewers(0));
        frames.frame().swap(pictures[2]);
        test.scheduler.advance(std::chrono::seconds(1));
        QCOMPARE(stream().picturesTaken(), quint64(2));
    }

    // The step is 1000 divided by the rate, in whole milliseconds: 5 a second gives 200. The row
    // with 60 gives 33, which is 1000 / 30, so the cap is 30 a second. A setting of 0 means that
    // the test leaves the key unset.
    void rateSettingSetsTheStep_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("stepMs");
        QTest::newRow("default") << 0 << 100;
        QTest::newRow("5 a second") << 5 << 200;
        QTest::newRow("above the cap") << 60 << 33;
    }
    void rateSettingSetsTheStep()
    {
        QFETCH(int, setting);
        QFETCH(int, stepMs);
        if (setting > 0)
            test.settings->setValue(Keys::SETTS_STREAM_RATE, setting);
        const auto pictures = noisyFrames(2);
        frames.frame().swap(pictures[0]);
        StreamViewer viewer(server->port());
        QVERIFY(viewer.waitPictures(1));
        frames.frame().swap(pictures[1]);
        // Stops one millisecond short and then takes the last one. For the capped row that is 32
        // ms with one picture taken, then 33 ms with two.
        test.scheduler.advance(std::chrono::milliseconds(stepMs - 1));
        QCOMPARE(stream().picturesTaken(), quint64(1));
        test.scheduler.advance(std::chrono::milliseconds(1));
        QCOMPARE(stream().picturesTaken(), quint64(2));
        QVERIFY(viewer.waitPictures(2));
    }

    void viewersBeyondTheLimitGet503WithRetryAfter()
    {
        test.settings->setValue(Keys::SETTS_STREAM_VIEWERS, 2);
        LogCapture log;
        frames.frame().swap(TestFrames::gradient(320, 240));
        // Held by pointer so that it can leave in the middle of the test and free its place.
        auto first = std::make_unique<StreamViewer>(server->port());
        StreamViewer second(server->port());
        QVERIFY(first->waitPictures(1));
        QVERIFY(second.waitPictures(1));
        StreamViewer refused(server->port());
        QVERIFY(refused.waitHead());
        QCOMPARE(refused.status(), 503);
        QCOMPARE(refused.header("Retry-After"), QByteArray("10"));
        // Refusals are logged as a summary per address, which may come after the reply, hence the
        // wait.
        QVERIFY(QTest::qWaitFor(
            [&] { return log.contains("MyHTTPServer: refused: 1 requests from 127.0.0.1 (503 x1)"); }, 5000));
        // The other paths are not counted against the stream's limit.
        StreamViewer page(server->port(), "/live");
        QVERIFY(page.waitHead());
        QCOMPARE(page.status(), 200);
        first.reset();
        // The place is free only once the server has noticed the departure. Without this wait the
        // next viewer could still get a 503.
        QVERIFY(waitViewers(1));
        StreamViewer later(server->port());
        QVERIFY(later.waitPictures(1));
        QCOMPARE(later.status(), 200);
    }

    void protectedStreamNeedsThePassword_data()
    {
        QTest::addColumn<QByteArray>("credentials");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QByteArray() << 401;
        QTest::newRow("wrong") << "Authorization: Basic " + QByteArray("alice:guess").toBase64() + "\r\n"
                               << 401;
        QTest::newRow("right") << "Authorization: Basic " + QByteArray("alice:s3cret").toBase64() + "\r\n"
                               << 200;
    }
    void protectedStreamNeedsThePassword()
    {
        QFETCH(QByteArray, credentials);
        QFETCH(int, status);
        test.settings->setBool(Keys::SETTS_SECURE, true);
        test.settings->setValue(Keys::SETTS_USERNAME, "alice");
        test.settings->setValue(Keys::SETTS_PASSWORD, "s3cret");
        frames.frame().swap(TestFrames::gradient(320, 240));
        for (const QByteArray& target : { QByteArray("/stream"), QByteArray("/live") }) {
            StreamViewer viewer(server->port(), target, credentials);
            QVERIFY(viewer.waitHead());
            QCOMPARE(viewer.status(), status);
            if (status == 401)
                QVERIFY(viewer.header("WWW-Authenticate").startsWith("Basic realm="));
        }
        // Two requests were made, but at most one picture is taken: the page at /live does not
        // take one itself, and a refused request to /stream takes none.
        QCOMPARE(stream().picturesTaken(), quint64(status == 200 ? 1 : 0));
    }

    // After five wrong guesses even the right password gets 429 instead of 200, so the limit is
    // applied before the password can let the request in.
    void guessingTheStreamsPasswordGets429()
    {
        test.settings->setBool(Keys::SETTS_SECURE, true);
        test.settings->setValue(Keys::SETTS_USERNAME, "alice");
        test.settings->setValue(Keys::SETTS_PASSWORD, "s3cret");
        const QByteArray wrong = "Authorization: Basic " + QByteArray("alice:guess").toBase64() + "\r\n";
        for (int i = 0; i < 5; ++i) {
            StreamViewer guess(server->port(), "/stream", wrong);
            QVERIFY(guess.waitHead());
            QCOMPARE(guess.status(), 401);
        }
        StreamViewer waiting(server->port(), "/stream", right);
        QVERIFY(waiting.waitHead());
        QCOMPARE(waiting.status(), 429);
        QCOMPARE(waiting.header("Retry-After"), QByteArray("1"));
        QCOMPARE(stream().viewerCount(), 0);
    }

    void aViewerThatStopsReadingIsDroppedWhileOthersKeepTheirRate()
    {
        const auto pictures = noisyFrames(4);
        frames.frame().swap(pictures[0]);
        StreamViewer first(server->port());
        StreamViewer second(server->port());
        StalledViewer stalled(server->port());
        QVERIFY(stalled.connected);
        QVERIFY(waitViewers(3));
        QVERIFY(first.waitPictures(1));
        QVERIFY(second.waitPictures(1));
        // Its socket fills, it takes nothing for the output time-out, and it
        // is closed; every step meanwhile reaches the viewers that read.
        int steps = 0;
        // Each round brings a different frame, since the index moves on by one through four
        // pictures. The readers have one picture from before the loop, so after step 1 they hold
        // 2. The bound of 3000 ends the test if the stalled viewer is not dropped.
        while (stream().viewerCount() == 3 && steps < 3000) {
            ++steps;
            frames.frame().swap(pictures[steps % pictures.size()]);
            test.scheduler.advance(step);
            QVERIFY(first.waitPictures(steps + 1));
            QVERIFY(second.waitPictures(steps + 1));
        }
        QCOMPARE(stream().viewerCount(), 2);
        // Not before its output had waited the whole time-out.
        QVERIFY2(steps > 100, qPrintable(QString::number(steps)));
        QCOMPARE(first.pictures.size(), steps + 1);
        QCOMPARE(second.pictures.size(), steps + 1);
        // Leaving the stream's count is not enough: the connection itself has to be closed, which
        // leaves the two readers.
        QVERIFY(QTest::qWaitFor([&] { return server->embeddedServer().connectionCount() == 2; }, 10000));
        // The two go on.
        frames.frame().swap(pictures[(steps + 1) % pictures.size()]);
        test.scheduler.advance(step);
        QVERIFY(first.waitPictures(steps + 2));
        QVERIFY(second.waitPictures(steps + 2));
    }

    void aSlowViewerSkipsToTheLatestPicture()
    {
        // Short steps: the server's output time-out is not reached meanwhile.
        test.settings->setValue(Keys::SETTS_STREAM_RATE, 30);
        // The 200 steps below take 200 x 33 ms, or 6.6 seconds of virtual time.
        const std::chrono::milliseconds shortStep { 1000 / 30 };
        const auto pictures = noisyFrames(4);
        frames.frame().swap(pictures[0]);
        StreamViewer quick(server->port());
        QVERIFY(quick.waitPictures(1));
        StalledViewer slow(server->port());
        QVERIFY(waitViewers(2));
        const int steps = 200;
        for (int i = 1; i <= steps; ++i) {
            frames.frame().swap(pictures[i % pictures.size()]);
            test.scheduler.advance(shortStep);
            QVERIFY(quick.waitPictures(i + 1));
        }
        // The slow viewer has fallen behind but has not been dropped, so it can catch up.
        QCOMPARE(stream().viewerCount(), 2);
        // Once it reads again it gets what was under way, then the latest
        // picture, with no new step.
        QByteArray got;
        // Virtual time stands still here, so what arrives is what the server had queued plus the
        // newest picture. Ending with the quick viewer's last picture proves that the slow one
        // caught up.
        QVERIFY(QTest::qWaitFor(
            [&] {
                got += slow.readWaiting();
                return got.endsWith(quick.pictures.last());
            },
            10000));
        // Counts the separators between parts. Fewer than 100 for 200 steps shows that pictures in
        // between were skipped and not stored for later.
        const int parts = got.count("\r\n--" + LiveStream::boundary + "\r\n");
        QVERIFY2(parts < steps / 2, qPrintable(QString::number(parts)));
        QCOMPARE(quick.pictures.size(), steps + 1);
    }

    // Paused, the stream shows the paused picture once and nothing more, however
    // the frames change, until it is resumed.
    void whilePausedTheStreamShowsThePausedPictureOnce()
    {
        const auto pictures = noisyFrames(4);
        frames.frame().swap(pictures[0]);
        StreamViewer viewer(server->port());
        QVERIFY(viewer.waitPictures(1));
        frames.source.setPaused(true);
        test.scheduler.advance(step);
        QVERIFY(viewer.waitPictures(2));
        // The paused picture is kept now, because streamJpeg gives a different one after the
        // stream is resumed.
        const QByteArray paused = *frames.source.streamJpeg();
        QCOMPARE(viewer.pictures[1], paused);
        // No wait is possible for something that should not come. Had one of these two steps sent
        // a part, it would take the third place, which is compared below.
        for (int i = 1; i <= 2; ++i) {
            frames.frame().swap(pictures[i]);
            test.scheduler.advance(step);
        }
        frames.source.setPaused(false);
        frames.frame().swap(pictures[3]);
        test.scheduler.advance(step);
        // The stream is in order: a paused picture sent again would come first.
        QVERIFY(viewer.waitPictures(3));
        QCOMPARE(viewer.pictures[2], *frames.source.streamJpeg());
        QVERIFY(viewer.pictures[2] != paused);
    }

    void livePageShowsTheStreamUnderTheStationsName()
    {
        // The name carries markup and an ampersand, so the page shows whether it escapes them.
        test.settings->setValue(Keys::SETTS_CAM_NAME, "Garden <b>&</b> Pond");
        StreamViewer page(server->port(), "/live");
        QVERIFY(page.waitHead());
        // The closing tag means that the whole page has come. Without it the later check that no
        // raw tag occurs could pass on a page cut short.
        QTRY_VERIFY(page.body.contains("</html>"));
        QCOMPARE(page.status(), 200);
        QCOMPARE(page.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY(page.body.contains("<img id=\"live\" src=\"/stream\""));
        QVERIFY(page.body.contains("<h1>Garden &lt;b&gt;&amp;&lt;/b&gt; Pond</h1>"));
        QVERIFY(!page.body.contains("<b>"));
    }

    void headAsksForTheHeadAlone()
    {
        frames.frame().swap(TestFrames::gradient(320, 240));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server->port());
        // QTcpSocket keeps what is written before the connection is made and sends it afterwards.
        client.write("HEAD /stream HTTP/1.1\r\nHost: station\r\n\r\n");
        QByteArray answer;
        // The server's close ends the answer. Each pass reads before it looks at the state, so the
        // last bytes are not lost when the connection ends.
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += client.readAll();
                return client.state() == QAbstractSocket::UnconnectedState;
            },
            10000));
        QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.constData());
        // The blank line that closes the head has to be the last thing sent, so no picture part
        // follows it.
        QVERIFY(answer.endsWith("\r\n\r\n"));
        QCOMPARE(stream().viewerCount(), 0);
        QCOMPARE(stream().picturesTaken(), quint64(0));
    }
};

QTEST_GUILESS_MAIN(TestLiveStream)
#include "tst_LiveStream.moc"
