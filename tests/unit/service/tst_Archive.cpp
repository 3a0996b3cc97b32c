/*
 * Drives the real Archive through virtual minutes and a fake HTTP client to check when it asks for
 * frames and how it uploads them. While started, it counts a beat each minute and posts a frame
 * request on the bus once the count reaches the configured rate. The frame source answers such a
 * request when the camera has a frame, and the picture goes out as a form upload; several tests
 * skip that path and call sendImage() directly. The harness must give the server details before
 * initArchive(), and it notes the virtual minute of each request.
 */
#include "service/Archive.h"

#include "platform/Keys.h"
#include "service/FrameUploader.h"

#include "LogCapture.h"
#include "TestFrameSource.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The archive is held by pointer so that a test can destroy it while the fake HTTP client and
// scheduler live on to be examined.
struct Harness {
    TestPlatform test;
    TestFrameSource frames { test };
    std::unique_ptr<Archive> archive;
    // Virtual minutes at which a frame was asked for.
    QList<int> requestedAt;

    Harness()
    {
        archive = std::make_unique<Archive>(test.platform(), frames.source);
        // The image and archive servers get different names and ports, so an upload sent to the
        // wrong one shows in its URL.
        archive->setServerDetails(ServerDetails { "img.test", "8081", "arc.test", "8082", "xmpp.test" });
        archive->initArchive();
        // The division truncates to whole minutes of virtual time, counted from the scheduler's
        // start and not from startArchive().
        test.bus.addObserver(this, Keys::NOTIF_REQ_ARC_IMG,
            [this](const Notification&) { requestedAt << static_cast<int>(test.scheduler.now() / 1min); });
    }
    void minutes(int count) { test.scheduler.advance(std::chrono::minutes(count)); }
    void setRate(int rate) { test.settings->setValue(Keys::SETTS_ARCHIVE_RATE, rate); }
};
} // namespace

class TestArchive : public QObject {
    Q_OBJECT
private slots:
    // No rate is set, so the default of 5 applies. The last request falls at minute 15, which
    // leaves a count of 1 at minute 16.
    void framesComeEveryRateMinutesAfterTheStart()
    {
        Harness h;
        h.archive->startArchive();
        QVERIFY(h.archive->broadcasting());
        h.minutes(16);
        QCOMPARE(h.requestedAt, (QList<int> { 5, 10, 15 }));
        QCOMPARE(h.archive->archiveCount(), 1);
    }
    // A new rate does not reset the count. The request at 10 leaves 7 at minute 17; under the rate
    // of 20 the next is due at 10 + 20 = 30, then at 50.
    void aRaisedRateCountsFromTheLastFrame()
    {
        Harness h;
        h.setRate(10);
        h.archive->startArchive();
        h.minutes(17);
        QCOMPARE(h.archive->archiveCount(), 7);
        h.setRate(20);
        h.minutes(40);
        QCOMPARE(h.requestedAt, (QList<int> { 10, 30, 50 }));
    }
    // At minute 7 the count is already past the new rate of 5. The beat at minute 8 still asks,
    // because the count is compared as at least the rate; a test for equality would have missed
    // it. The next follows 5 minutes later, at 13.
    void aRateLoweredBelowTheCountTakesEffectAtTheNextBeat()
    {
        Harness h;
        h.setRate(10);
        h.archive->startArchive();
        h.minutes(7);
        h.setRate(5);
        h.minutes(1);
        QCOMPARE(h.requestedAt, (QList<int> { 8 }));
        h.minutes(5);
        QCOMPARE(h.requestedAt, (QList<int> { 8, 13 }));
    }
    // Zero switches the requests off. It needs its own case, since any count would otherwise be at
    // least 0 and each beat would ask.
    void aRateOfZeroNeverAsks()
    {
        Harness h;
        h.setRate(0);
        h.archive->startArchive();
        h.minutes(60);
        QVERIFY(h.requestedAt.isEmpty());
    }
    void startingWhileRunningRestartsTheOneBeat()
    {
        Harness h;
        h.archive->startArchive();
        h.minutes(3);
        h.archive->startArchive();
        // One pending callback shows that the second start replaced the running beat. Two beats
        // side by side would count twice a minute and ask too early.
        QCOMPARE(h.test.scheduler.pendingCount(), 1);
        QCOMPARE(h.archive->archiveCount(), 0);
        h.minutes(11);
        // Counting restarts at minute 3, hence 3 + 5 = 8 and then 13.
        QCOMPARE(h.requestedAt, (QList<int> { 8, 13 }));
    }
    void stoppingTwiceChangesNothingTheSecondTime()
    {
        Harness h;
        h.archive->startArchive();
        h.minutes(2);
        h.archive->stopArchive();
        QVERIFY(!h.archive->broadcasting());
        // Stopping removes the scheduled beat itself, so nothing stays behind to fire later.
        QCOMPARE(h.test.scheduler.pendingCount(), 0);
        h.archive->stopArchive();
        QVERIFY(!h.archive->broadcasting());
        h.minutes(30);
        QVERIFY(h.requestedAt.isEmpty());
        // Started again, the next frame is a whole interval away.
        h.archive->startArchive();
        h.minutes(5);
        // The restart is at minute 2 + 30 = 32, so the request is due at 37. Had the earlier 2
        // beats been kept, it would come at 35.
        QCOMPARE(h.requestedAt, (QList<int> { 37 }));
    }
    void stopWithoutStartDoesNothing()
    {
        Harness h;
        h.archive->stopArchive();
        QVERIFY(!h.archive->broadcasting());
    }
    void beatsWithoutAFrameMakeOneUploadOnceTheCameraIsBack()
    {
        Harness h;
        h.setRate(1);
        h.archive->startArchive();
        h.minutes(5);
        QCOMPARE(h.requestedAt.size(), 5);
        // Five requests met no camera frame, yet they share one waiting grab. Without that
        // merging, the camera's return would release five uploads of the same picture.
        QCOMPARE(h.frames.source.pendingGrabs(), 1);
        QCOMPARE(h.test.http.count(), 0);
        h.frames.frame().swap(TestFrames::gradient(320, 240));
        // One grab delay is enough for the waiting grab to find the new frame, and it is too short
        // to bring another beat.
        h.test.scheduler.advance(FrameSource::grabDelay);
        QCOMPARE(h.test.http.count(), 1);
        QCOMPARE(h.test.http.last().form.files.at(0).data, *h.frames.source.currentJpeg());
        QCOMPARE(h.frames.source.pendingGrabs(), 0);
    }
    void uploadsTheFrameFormToTheArchive()
    {
        // Opened before the harness, whose constructor already hands over the server details, so
        // nothing logged during set-up is missed.
        LogCapture log;
        Harness h;
        QCOMPARE(h.archive->archiveURL(), QUrl(QStringLiteral("http://arc.test:8082/webcams2/Archive")));
        QVERIFY(log.contains(QStringLiteral("Archive: buildURL: http://arc.test:8082/webcams2/Archive")));
        h.archive->sendImage("jpeg bytes");
        auto& upload = h.test.http.last();
        QCOMPARE(upload.url, h.archive->archiveURL());
        QCOMPARE(upload.timeout, std::chrono::milliseconds(FrameUploader::timeout));
        // The harness sets no id, so the form carries NEW_INSTALL. The order of the fields is part
        // of the comparison.
        const std::vector<std::pair<QString, QString>> fields { { "id", "NEW_INSTALL" },
            { "path", "webcams" } };
        QCOMPARE(upload.form.fields, fields);
        QCOMPARE(upload.form.files.at(0).fieldName, QStringLiteral("frame"));
        QCOMPARE(upload.form.files.at(0).data, QByteArray("jpeg bytes"));
        h.test.http.finishLast("ok");
        QVERIFY(log.contains(QStringLiteral("Archive: requestFinished: ok")));
    }
    void aFailedUploadIsCountedAndNotRepeated()
    {
        LogCapture log;
        Harness h;
        h.archive->startArchive();
        h.minutes(5);
        h.archive->sendImage("one");
        h.test.http.failLast(QStringLiteral("Host unreachable"));
        // The number in the line is the error count before this failure: the first logs 0 and
        // leaves errorCount() at 1, the second logs 1.
        QVERIFY(
            log.contains(QStringLiteral("Archive: requestFailed: Reflector error (0) = Host unreachable")));
        QCOMPARE(h.archive->errorCount(), 1);
        h.minutes(4);
        // The failed picture is not sent again; the next chance is the ordinary request at minute
        // 10.
        QCOMPARE(h.test.http.count(), 1);
        QCOMPARE(h.requestedAt, (QList<int> { 5 }));
        h.minutes(1);
        QCOMPARE(h.requestedAt, (QList<int> { 5, 10 }));
        h.archive->sendImage("two");
        h.test.http.failLast(QStringLiteral("Host unreachable"));
        QVERIFY(
            log.contains(QStringLiteral("Archive: requestFailed: Reflector error (1) = Host unreachable")));
        h.archive->sendImage("three");
        h.test.http.finishLast("ok");
        // One answered upload clears the count of earlier failures.
        QCOMPARE(h.archive->errorCount(), 0);
    }
    // The station's health hears of each frame the archive server took, not of a failed one.
    void anAnsweredUploadIsTold()
    {
        Harness h;
        QStringList told;
        h.test.bus.addObserver(
            &h, Keys::NOTIF_UPLOAD_ANSWERED, [&told](const Notification& n) { told << n.object.toString(); });
        h.archive->sendImage("one");
        h.test.http.failLast(QStringLiteral("Host unreachable"));
        QCOMPARE(told, QStringList());
        h.archive->sendImage("two");
        h.test.http.finishLast("ok");
        QCOMPARE(told, QStringList { "archive" });
    }
    void stoppingLeavesTheUploadInFlightAndDestructionCancelsIt()
    {
        Harness h;
        h.archive->startArchive();
        h.archive->sendImage("frame");
        h.archive->stopArchive();
        // A stop ends the beat but lets a running upload finish. Destroying the archive has to
        // cancel it, or its completion would reach an object that is gone.
        QVERIFY(!h.test.http.last().cancelled);
        h.archive.reset();
        QVERIFY(h.test.http.last().cancelled);
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_Archive.moc"
