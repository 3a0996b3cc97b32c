/*
 * Steps a live-image upload loop through its life: request a frame, upload it, wait for the
 * answer, request the next. Most tests hold each stage by hand, with deliver handing over a frame
 * and answer or refuse ending the upload; two let the frame source supply real pictures through
 * the scheduler. startReflector begins the work with a single frame, and setStatus switches the
 * continuous loop on or off. A status tick each minute ends broadcasting when commands stop
 * coming. The tests watch frame requests, uploads, the error count and the live marks.
 */
#include "service/LiveImage.h"

#include "platform/Keys.h"
#include "service/FrameUploader.h"

#include "LogCapture.h"
#include "TestFrameSource.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Not a picture that could be decoded. The bytes are only compared with what the upload form
// carries.
const QByteArray jpeg("\xff\xd8 jpeg \xff\xd9");

// The client over a frame source that holds no frame, so the test answers
// each counted frame request itself when it chooses.
struct Harness {
    // The frame source uses the platform, and the client uses both, so they are declared in this
    // order and destroyed in reverse.
    TestPlatform test;
    TestFrameSource frames { test };
    std::unique_ptr<LiveImage> live;
    int requests = 0;

    Harness()
    {
        live = std::make_unique<LiveImage>(test.platform(), frames.source);
        live->setServerDetails(ServerDetails { "img.test", "8081", "arc.test", "8082", "xmpp.test" });
        // Counts frame requests through the same notification the client posts. The observer and
        // the lambda hold this object's address, so a Harness has to stay where it was built.
        test.bus.addObserver(this, Keys::NOTIF_REQ_IMG, [this](const Notification&) { ++requests; });
    }
    // Hands the requested frame over, as the source does once it has one.
    void deliver() { live->sendImage(jpeg); }
    void answer() { test.http.finishLast("OK"); }
    void refuse() { test.http.failLast(QStringLiteral("Connection refused")); }
    int uploads() { return test.http.count(); }
};
} // namespace

class TestLiveImage : public QObject {
    Q_OBJECT
private slots:
    void uploadsTheFrameFormToTheReflector()
    {
        LogCapture log;
        Harness h;
        h.test.settings->setValue(Keys::SETTS_FOLDER, QStringLiteral("f00d"));
        h.live->startReflector();
        QCOMPARE(h.live->reflectorURL(), QUrl(QStringLiteral("http://img.test:8081/webcams2/Reflector")));
        QVERIFY(log.contains(QStringLiteral("LiveImage: buildURL: http://img.test:8081/webcams2/Reflector")));
        h.deliver();
        auto& upload = h.test.http.last();
        QCOMPARE(upload.method, FakeHttpClient::Method::PostMultipart);
        QCOMPARE(upload.url, h.live->reflectorURL());
        QCOMPARE(upload.timeout, std::chrono::milliseconds(30s));
        // The folder setting arrives as the id field. The comparison includes the order of the
        // fields.
        const std::vector<std::pair<QString, QString>> fields { { "id", "f00d" }, { "path", "webcams" } };
        QCOMPARE(upload.form.fields, fields);
        QCOMPARE(upload.form.files.size(), size_t(1));
        QCOMPARE(upload.form.files[0].fieldName, QStringLiteral("frame"));
        QCOMPARE(upload.form.files[0].fileName, QStringLiteral("frame.jpg"));
        QCOMPARE(upload.form.files[0].contentType, QStringLiteral("image/jpeg"));
        QCOMPARE(upload.form.files[0].data, jpeg);
        h.test.http.finishLast("stored");
        QVERIFY(log.contains(QStringLiteral("LiveImage: requestFinished: stored")));
    }
    void whilePausedEachStartCommandGetsOnePausedPicture()
    {
        Harness h;
        QList<bool> liveMarks;
        h.live->setLiveHandler([&](bool live) { liveMarks << live; });
        h.frames.frame().swap(TestFrames::gradient(320, 240));
        const QByteArray camera = *h.frames.source.currentJpeg();
        // Switches the source and posts the notification, since the client learns of a pause from
        // the bus while the picture comes from the source.
        auto setPaused = [&](bool paused) {
            h.frames.source.setPaused(paused);
            h.test.bus.post(
                QString::fromLatin1(Keys::PAUSE_DID_CHANGE), QVariantMap { { "paused", paused } });
        };
        setPaused(true);
        const QByteArray paused = *h.frames.source.currentJpeg();
        QVERIFY(paused != camera);
        h.live->startReflector();
        // Command 1 joins the frame startReflector already requested, so it brings the first
        // upload and not a second one. Each later command adds one, and ten more seconds after an
        // answer add none.
        for (int command = 1; command <= 3; ++command) {
            h.live->setStatus(true);
            h.test.scheduler.advance(FrameSource::grabDelay);
            QCOMPARE(h.uploads(), command);
            QCOMPARE(h.test.http.last().form.files.at(0).data, paused);
            h.answer();
            h.test.scheduler.advance(10s);
            QCOMPARE(h.uploads(), command);
        }
        // Paused pictures were uploaded and answered three times, yet none of them turns the live
        // mark on.
        QCOMPARE(liveMarks, QList<bool> {});

        // Resumed while viewers still watch: camera frames at once, no command needed.
        h.frames.frame().swap(TestFrames::gradient(320, 240));
        setPaused(false);
        h.test.scheduler.advance(FrameSource::grabDelay);
        QCOMPARE(h.uploads(), 4);
        QVERIFY(h.test.http.last().form.files.at(0).data != paused);
        h.answer();
        // After resuming, the answer to upload 4 leads to upload 5 with no new command, so the
        // loop is continuous again.
        h.test.scheduler.advance(FrameSource::grabDelay);
        QCOMPARE(h.uploads(), 5);
        QCOMPARE(liveMarks, QList<bool> { true });
        setPaused(true);
        QCOMPARE(liveMarks, (QList<bool> { true, false }));
    }
    void theLoopTakesEachFrameFromTheSourceAfterTheGrabDelay()
    {
        Harness h;
        h.frames.frame().swap(TestFrames::gradient(320, 240));
        const QByteArray picture = *h.frames.source.currentJpeg();
        h.live->startReflector();
        h.live->setStatus(true);
        for (int upload = 1; upload <= 3; ++upload) {
            // Each upload starts exactly one grab delay after the previous answer: nothing a
            // millisecond earlier, one upload on time.
            h.test.scheduler.advance(FrameSource::grabDelay - 1ms);
            QCOMPARE(h.uploads(), upload - 1);
            h.test.scheduler.advance(1ms);
            QCOMPARE(h.uploads(), upload);
            QCOMPARE(h.test.http.last().form.files.at(0).data, picture);
            h.answer();
        }
        // The third answer has already asked for a fourth frame, which is still waiting for its
        // grab delay when the client is destroyed.
        QCOMPARE(h.frames.source.pendingGrabs(), 1);
        // A client that goes leaves no grab behind.
        h.live.reset();
        QCOMPARE(h.frames.source.pendingGrabs(), 0);
    }
    void startUploadsOneFrameWithoutACommand()
    {
        Harness h;
        h.live->startReflector();
        QCOMPARE(h.requests, 1);
        // The first frame goes up without broadcasting being on. Its answer therefore requests
        // nothing further, even after ten minutes.
        QVERIFY(!h.live->broadcasting());
        h.deliver();
        h.answer();
        h.test.scheduler.advance(10min);
        QCOMPARE(h.requests, 1);
        QCOMPARE(h.uploads(), 1);
        QVERIFY(!h.live->loopRunning());
    }
    void aStartCommandWhileBroadcastingStartsNoSecondLoop()
    {
        Harness h;
        h.live->startReflector();
        h.live->setStatus(true);
        QCOMPARE(h.requests, 1); // the first frame's loop simply carries on
        // One status tick passes and raises the count to 1. The next start command sets it back to
        // 0 and requests no extra frame, because the loop is still waiting for the first one.
        h.test.scheduler.advance(60s);
        QCOMPARE(h.live->checkCount(), 1);
        h.live->setStatus(true);
        QCOMPARE(h.requests, 1);
        QCOMPARE(h.live->checkCount(), 0);
        h.deliver();
        h.answer();
        QCOMPARE(h.requests, 2);
    }
    void aStartCommandWhileTheLastUploadIsInFlightContinuesThatLoop()
    {
        Harness h;
        h.live->startReflector();
        h.live->setStatus(true);
        h.deliver();
        // Off and on again while the upload is open. The second command must find the old loop
        // still running; starting another would give two requests here and two uploads side by
        // side later.
        h.live->setStatus(false);
        h.live->setStatus(true);
        QCOMPARE(h.requests, 1);
        h.answer();
        QCOMPARE(h.requests, 2);
        h.deliver();
        QCOMPARE(h.test.http.pendingCount(), 1);
    }
    void commandsEverySixtySecondsKeepTheLoopAndItEndsWithinTwoMinutesAfterTheLast()
    {
        Harness h;
        h.live->startReflector();
        h.live->setStatus(true);
        // Ten minutes of commands, each a little under a minute apart, with
        // uploads going on all the time.
        for (int second = 1; second <= 600; ++second) {
            h.test.scheduler.advance(1s);
            // Commands come every 59 s, the last at 590 s. At most one minute tick falls between
            // two of them, so the count never reaches the two that switch broadcasting off.
            if (second % 59 == 0)
                h.live->setStatus(true);
            // Alternates between delivering and answering, one step per second, so a frame takes
            // two seconds and ten minutes give about 300 requests. That is well above the 250
            // checked below.
            if (h.test.http.pendingCount() == 1)
                h.answer();
            else if (h.requests > h.uploads())
                h.deliver();
            QVERIFY(h.live->broadcasting());
        }
        const int before = h.requests;
        QVERIFY(before > 250);
        h.deliver();
        // Commands stop at 590 s; status ticks fall on every whole minute.
        h.test.scheduler.advance(29s);
        QVERIFY(h.live->broadcasting());
        // The tick at 600 s was the first after the last command and the one at 660 s is the
        // second. Broadcasting is thus still on at 629 s and off at 689 s, and the upload in
        // flight stays open until it is answered.
        h.test.scheduler.advance(60s);
        QVERIFY(!h.live->broadcasting());
        QCOMPARE(h.test.http.pendingCount(), 1);
        h.answer();
        QCOMPARE(h.requests, before);
        QVERIFY(!h.live->loopRunning());
    }
    void aStopCommandDuringAnUploadLetsItCompleteAndRequestsNoMore()
    {
        Harness h;
        h.live->startReflector();
        h.live->setStatus(true);
        h.deliver();
        h.live->setStatus(false);
        // Stopping lets the open upload finish instead of cancelling it. The answer then ends the
        // loop, because broadcasting is off and no further frame is requested.
        QVERIFY(!h.test.http.last().cancelled);
        h.answer();
        QCOMPARE(h.requests, 1);
        QVERIFY(!h.live->loopRunning());
    }
    void aRefusingServerIsRetriedWithAGrowingCountAndWait()
    {
        LogCapture log;
        Harness h;
        h.live->startReflector();
        h.live->setStatus(true);
        // The wait before the next frame doubles from 0.2 s up to 10 s.
        const QList<int> waitsMs { 200, 400, 800, 1600, 3200, 6400, 10000, 10000 };
        for (int failure = 0; failure < waitsMs.size(); ++failure) {
            h.deliver();
            h.refuse();
            // The number in the message is the count before this failure, so the first failure is
            // logged as 0.
            const QString line
                = QStringLiteral("LiveImage: requestFailed: Reflector error (%1) = Connection refused")
                      .arg(failure);
            QVERIFY2(log.contains(line), qPrintable(line));
            // The outage is told when it starts; the failures after it only
            // at the debug level.
            QCOMPARE(log.flagOf(line), failure == 0 ? Log::Flag::Error : Log::Flag::Verbose);
            QVERIFY(h.live->loopRunning());
            // Checks both sides of the wait. After failure 0 there is still one request at 199 ms
            // and a second at 200 ms.
            h.test.scheduler.advance(std::chrono::milliseconds(waitsMs.at(failure) - 1));
            QCOMPARE(h.requests, failure + 1);
            h.test.scheduler.advance(1ms);
            QCOMPARE(h.requests, failure + 2);
        }
        QCOMPARE(h.live->errorCount(), waitsMs.size());
        // The first success is followed at once by the next frame, and the
        // next failure waits 0.2 s again.
        h.deliver();
        h.answer();
        QCOMPARE(h.live->errorCount(), 0);
        // Nine requests were made up to the last retry, and the success adds the tenth without any
        // time passing.
        QCOMPARE(h.requests, waitsMs.size() + 2);
        // At info level the whole outage leaves two lines. The waits add up to 32.6 s, which the
        // message gives as 32 s.
        QCOMPARE(log.linesUpTo(Log::Flag::Info).filter(QStringLiteral("LiveImage: ")),
            (QStringList {
                QStringLiteral("LiveImage: requestFailed: Reflector error (0) = Connection refused"),
                QStringLiteral("LiveImage: the live image upload works again after 8 failure(s) in 32 s") }));
        h.deliver();
        h.refuse();
        h.test.scheduler.advance(200ms);
        QCOMPARE(h.requests, waitsMs.size() + 3);
    }
    void aStopDuringTheWaitEndsTheLoop()
    {
        Harness h;
        h.live->startReflector();
        h.live->setStatus(true);
        h.deliver();
        h.refuse();
        // Two status ticks without a command switch broadcasting off.
        h.live->setStatus(false);
        // The retry after 200 ms falls within this second. With broadcasting off it must not
        // request a frame, so the count stays at 1.
        h.test.scheduler.advance(1s);
        QCOMPARE(h.requests, 1);
        QVERIFY(!h.live->loopRunning());
    }
    // The station's health hears of each frame the live-image server took, not of a failed one.
    void anAnsweredUploadIsTold()
    {
        Harness h;
        QStringList told;
        h.test.bus.addObserver(
            &h, Keys::NOTIF_UPLOAD_ANSWERED, [&told](const Notification& n) { told << n.object.toString(); });
        // No start command is needed: even the single first frame is announced when answered. The
        // refused upload must leave the list empty, and the answered one adds "live" exactly once.
        h.live->startReflector();
        h.deliver();
        h.refuse();
        QCOMPARE(told, QStringList());
        h.deliver();
        h.answer();
        QCOMPARE(told, QStringList { "live" });
    }
    void anUploadWithoutReplyCountsAsFailed()
    {
        Harness h;
        h.live->startReflector();
        h.live->setStatus(true);
        h.deliver();
        // The client gives up after the upload's time-out and reports it.
        QCOMPARE(h.test.http.last().timeout, std::chrono::milliseconds(FrameUploader::timeout));
        // A time-out is handled like a refused connection: the count goes to 1 and the next frame
        // is requested after the first wait of 200 ms. The loop would otherwise hang on a silent
        // server.
        h.test.http.failLast(QStringLiteral("Operation timed out"), true);
        QCOMPARE(h.live->errorCount(), 1);
        h.test.scheduler.advance(200ms);
        QCOMPARE(h.requests, 2);
    }
    void aCommandBeforeTheStartIsNotDoubledByIt()
    {
        Harness h;
        // The command comes first and the start second. Together they may request one frame only,
        // or two loops would run in parallel.
        h.live->setStatus(true);
        h.live->startReflector();
        QCOMPARE(h.requests, 1);
    }
    void statusTicksCountMinutesSinceTheLastCommand()
    {
        LogCapture log;
        Harness h;
        h.live->startReflector();
        h.live->setStatus(true);
        h.test.scheduler.advance(60s);
        QVERIFY(log.contains(
            QStringLiteral("LiveImage: checkStatus: time since last broadcast command = 1 minute(s).")));
        QVERIFY(h.live->broadcasting());
        // The second tick without a command turns broadcasting off and sets the count back to 0,
        // so a later start command begins with full time again.
        h.test.scheduler.advance(60s);
        QVERIFY(!h.live->broadcasting());
        QCOMPARE(h.live->checkCount(), 0);
    }
    // The main window's Live mark: on while frames are going up in a running loop.
    void tellsWhenLiveFramesGoUpAndWhenTheyStop()
    {
        Harness h;
        QList<bool> marks;
        h.live->setLiveHandler([&marks](bool live) { marks << live; });
        h.live->startReflector();
        h.deliver();
        h.answer(); // the one frame before any command is not a broadcast
        QCOMPARE(marks, QList<bool> {});

        h.live->setStatus(true);
        h.deliver();
        h.answer();
        h.deliver();
        h.answer();
        // Two answered frames in a row give one mark, since the handler is told of changes and not
        // of each upload.
        QCOMPARE(marks, QList<bool> { true });
        h.deliver();
        // A failed upload turns the mark off although the loop goes on retrying, and the next
        // answered frame turns it on again.
        h.refuse();
        QCOMPARE(marks, (QList<bool> { true, false }));
        h.deliver();
        h.answer();
        QCOMPARE(marks, (QList<bool> { true, false, true }));

        // The frame requested before the stop still goes up. Its answer must not switch the mark
        // back on, so the list ends with false.
        h.live->setStatus(false);
        h.deliver();
        h.answer(); // the last upload of a stopped loop
        QCOMPARE(marks, (QList<bool> { true, false, true, false }));
        QVERIFY(!h.live->loopRunning());
    }

    void destructionCancelsTheUploadInFlight()
    {
        Harness h;
        h.live->startReflector();
        h.deliver();
        // Destroying the client has to cancel the open upload and clear the scheduler, or a later
        // callback would reach an object that is gone.
        h.live.reset();
        QVERIFY(h.test.http.last().cancelled);
        QCOMPARE(h.test.scheduler.pendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLiveImage)
#include "tst_LiveImage.moc"
