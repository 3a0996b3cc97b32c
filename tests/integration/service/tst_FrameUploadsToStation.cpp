// Frames from the grabber reach the station service over loopback: the live
// frame at its reflector while broadcasting, archived frames on the beat
// (a minute lasting 50 ms), each kept as a 320 x 240 JPEG.
#include "FrameChannel.h"
#include "StationServiceProcess.h"

#include <QtTest>

class TestFrameUploadsToStation : public QObject {
    Q_OBJECT
private:
    // One service process is shared by the tests of this class, so what an earlier test uploads is
    // still there for a later one.
    StationServiceProcess service;
    QStringList account; // OK, user id, folder, camera id

    // Gives an empty string instead of failing when the sign-in returned fewer than four fields.
    QString cameraId() const { return account.value(3); }
    // Built on each call because the ports are asked of the running service, which initTestCase
    // starts.
    ServerDetails servers() const
    {
        return FrameChannel::loopback(service.ports().image, service.ports().archive);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        account = service.registerAndSignIn(QStringLiteral("frames"), QStringLiteral("pw42"));
        // A failure in initTestCase keeps the test functions from running, so they can rely on all
        // four fields.
        QCOMPARE(account.size(), 4);
    }
    void liveFramesReachTheReflector()
    {
        // Nothing is there before the first upload, so the 200 further down must come from the
        // frames sent here. This needs the test to run before any other that uploads live frames
        // for the account.
        QCOMPARE(service.get(QStringLiteral("/api/live?cam=") + cameraId()).status, 404);
        // Uploads are identified by the folder, field 2, while the queries of the service's API
        // use the camera id, field 3.
        FrameChannel channel(1, servers(), account.value(2));
        channel.test.settings->setBool(Keys::SETTS_STAMP, true);
        channel.timestamp.set(QStringLiteral("Jan 5, 2010, 2:07:09 PM"));
        channel.live.startReflector();
        channel.live.setStatus(true);
        QTRY_VERIFY_WITH_TIMEOUT(channel.liveRequests >= 4, 20000);
        QCOMPARE(channel.live.errorCount(), 0);
        channel.live.setStatus(false);
        QTRY_VERIFY_WITH_TIMEOUT(!channel.live.loopRunning(), 20000);

        const auto live = service.get(QStringLiteral("/api/live?cam=") + cameraId());
        QCOMPARE(live.status, 200);
        const QImage picture = TestFrames::decodeJpeg(live.body);
        // The size is settled first, since the pixels read below at rows 2 and 30 must lie inside
        // the picture.
        QCOMPARE(picture.size(), QSize(320, 240));
        // The band is there: its rows are darker than those below it.
        QVERIFY(qGray(picture.pixel(300, 2)) < qGray(picture.pixel(300, 30)) - 30);
    }
    void archivedFramesArriveOnTheBeat()
    {
        FrameChannel channel(1200, servers(), account.value(2));
        channel.test.settings->setValue(Keys::SETTS_ARCHIVE_RATE, 5);
        channel.archive.initArchive();
        channel.archive.startArchive();
        const QString count = QStringLiteral("/webcams2/ArchiveStats?id=%1&path=webcams&cmd=IMG_COUNT");
        // Each arg call applies to its own string before the two are joined, so the port and the
        // folder each fill their own %1.
        const QUrl stats(
            QStringLiteral("http://127.0.0.1:%1").arg(service.ports().archive) + count.arg(account.value(2)));
        // Makes one complete request per call and waits for it, so the polling below sees a fresh
        // count each time.
        auto archived = [&] {
            QNetworkAccessManager manager;
            QNetworkReply* reply = manager.get(QNetworkRequest(stats));
            // The spy can be attached after get because the reply finishes from the event loop,
            // which does not run until the wait.
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(5000);
            // An error, a time-out or a body that is no number gives 0, so the caller simply polls
            // again.
            const int value = reply->readAll().toInt();
            reply->deleteLater();
            return value;
        };
        QTRY_VERIFY_WITH_TIMEOUT(archived() >= 2, 20000);
        channel.archive.stopArchive();
        QCOMPARE(channel.archive.errorCount(), 0);
        const auto latest = service.get(QStringLiteral("/api/archive?cam=%1&frame=latest").arg(cameraId()));
        QCOMPARE(latest.status, 200);
        QCOMPARE(TestFrames::decodeJpeg(latest.body).size(), QSize(320, 240));
    }
};

QTEST_MAIN(TestFrameUploadsToStation)
#include "tst_FrameUploadsToStation.moc"
