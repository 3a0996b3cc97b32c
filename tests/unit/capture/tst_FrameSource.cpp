// The frame source: the one way out for a picture, with its grab delay,
// retries, stamping, encoding and the requests its consumers hold.
#include "capture/FrameSource.h"

#include "capture/CameraStatus.h"
#include "capture/TimestampText.h"
#include "platform/Keys.h"

#include "LogCapture.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Drives a FrameSource with hand-made frames and a scheduler the tests advance themselves, then
// checks when JPEGs come out, for whom and with which bytes. A Harness swaps a frame into the
// source's CurrentFrame, asks with requestJpeg and collects what its callbacks receive; those
// grabs run only as the scheduler advances. currentJpeg, streamJpeg and previewImage answer at
// once from the same source. The handles kept in the Harness hold the grabs open, so dropping a
// handle or the source ends them.
const QRgb grey = qRgb(128, 128, 128);
// The log line the outage tests count; it has to match the wording the source logs.
const QString noImage = QStringLiteral("MainController: captureFrame: no image so starting timer again");

// The source is built from test and timestamp, so both stand above it: members are constructed in
// order of declaration and destroyed in reverse, which also lets the requests go before the
// source.
struct Harness {
    TestPlatform test;
    TimestampText timestamp;
    std::unique_ptr<FrameSource> source;
    std::vector<QByteArray> live;
    std::vector<QByteArray> archive;
    // These handles keep the grabs alive; assigning over one drops the request it held.
    FrameRequest liveRequest;
    FrameRequest archiveRequest;

    Harness()
        : source(std::make_unique<FrameSource>(FrameSource::Environment {
            *test.settings, test.bus, test.scheduler, timestamp, QRectF(0, 0, 320, 240) }))
    {
    }
    // Goes through the source, so it must not be called once a test has reset it.
    CurrentFrame& frame() { return source->currentFrame(); }
    // The callback keeps a pointer to this Harness, which therefore has to stay where it is while
    // a request is pending.
    void askLive()
    {
        liveRequest = source->requestJpeg(
            FrameSource::Consumer::LiveImage, [this](const QByteArray& jpeg) { live.push_back(jpeg); });
    }
    void askArchive()
    {
        archiveRequest = source->requestJpeg(
            FrameSource::Consumer::Archive, [this](const QByteArray& jpeg) { archive.push_back(jpeg); });
    }
    // False posts Opening, not a running camera, so a test can change the status while there is
    // still no frame.
    void cameraUnavailable(bool unavailable)
    {
        CameraStatus status;
        status.state = unavailable ? CameraStatus::State::Unavailable : CameraStatus::State::Opening;
        status.post(test.bus);
    }
    // A stamp needs both the text and the setting: stampingOffDeliversTheFrameUnchanged covers the
    // text alone, stampingOnBeforeTheClockHasRunStampsNothing the setting alone.
    void stampOn(const QString& text = QStringLiteral("Jan 5, 2010 2:07:09 PM"))
    {
        timestamp.set(text);
        test.settings->setBool(Keys::SETTS_STAMP, true);
    }
};

// The reference for unstamped pictures: the wrapped frame goes straight into an encoder of its
// own. Nothing is scaled here, so comparing bytes with the source's output takes a 320 by 240
// frame.
QByteArray plainJpeg(const FramePtr& frame)
{
    JpegEncoder encoder;
    return encoder.encode(FrameSource::wrap(frame));
}

// Mean red value of a row of a decoded picture.
int rowRed(const QImage& image, int y)
{
    int sum = 0;
    for (int x = 0; x < image.width(); ++x)
        sum += qRed(image.pixel(x, y));
    // Whole-number division drops the fraction; the image must have at least one column.
    return sum / image.width();
}

// Takes row 120 as the picture's own brightness. For grey 128 the band at row 1 must fall below
// 103, while row 25, under the band, must stay within 125 to 131. A picture whose rows differ by
// themselves would mislead it, so stamped tests use solid frames.
bool looksStamped(const QImage& image)
{
    return rowRed(image, 1) < rowRed(image, 120) - 25 && qAbs(rowRed(image, 25) - rowRed(image, 120)) <= 3;
}
} // namespace

class TestFrameSource : public QObject {
    Q_OBJECT
private slots:
    void requestBeforeTheFirstFrameRetriesForItsConsumer_data()
    {
        QTest::addColumn<bool>("forArchive");
        QTest::newRow("live image") << false;
        QTest::newRow("archive") << true;
    }
    void requestBeforeTheFirstFrameRetriesForItsConsumer()
    {
        QFETCH(bool, forArchive);
        // Declared before the Harness so that it is there while the source is built and until it
        // is gone.
        LogCapture log;
        Harness h;
        forArchive ? h.askArchive() : h.askLive();
        // Grabs at 200, 400 and 600 ms find no frame. The warning stays at one line, yet the
        // request remains pending and its timer is set afresh, so the next grab is again 200 ms
        // away.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            h.test.scheduler.advance(200ms);
            QCOMPARE(log.count(noImage), 1);
            QCOMPARE(log.flagOf(noImage), Log::Flag::Warning);
            QCOMPARE(h.source->pendingGrabs(), 1);
            QCOMPARE(h.test.scheduler.nextDue(), 200ms);
        }
        QVERIFY(h.live.empty() && h.archive.empty());
        // The grab at 800 ms is the first to find a frame, and only the consumer that asked may
        // get it.
        h.frame().swap(TestFrames::solid(320, 240, grey));
        h.test.scheduler.advance(200ms);
        QCOMPARE(h.live.size(), size_t(forArchive ? 0 : 1));
        QCOMPARE(h.archive.size(), size_t(forArchive ? 1 : 0));
        QCOMPARE(h.source->pendingGrabs(), 0);
        // Delivery ends the request: ten more seconds bring no second picture.
        h.test.scheduler.advance(10s);
        QCOMPARE(h.live.size() + h.archive.size(), size_t(1));
        if (forArchive) {
            QVERIFY(
                log.contains(QStringLiteral("MainController: archiveImageRequest: archive image requested")));
            QVERIFY(!log.contains(QStringLiteral("MainController: getImage: called.")));
        } else {
            QVERIFY(log.contains(QStringLiteral("MainController: imageRequest: reflector image requested")));
            // Three empty grabs and the one that delivered make four; the archive path does not
            // log this line at all.
            QCOMPARE(log.count(QStringLiteral("MainController: getImage: called.")), 4);
        }
    }
    void anOutageIsToldOnceNotAtEveryRetry()
    {
        LogCapture log;
        Harness h;
        h.cameraUnavailable(true);
        h.askLive();
        h.askArchive();
        h.test.scheduler.advance(60s);
        // Two requests retrying every 200 ms for 60 s make about 600 empty grabs and still one
        // line, so the outage is remembered for the source and not per request.
        QCOMPARE(log.count(noImage), 1);
        QCOMPARE(h.source->pendingGrabs(), 2);
        // Opening again and never delivering: told once too, not at every retry.
        h.cameraUnavailable(false);
        h.test.scheduler.advance(60s);
        QCOMPARE(log.count(noImage), 2);
        // Lost again: a new outage is told again, once.
        h.cameraUnavailable(true);
        h.test.scheduler.advance(10s);
        QCOMPARE(log.count(noImage), 3);
        // Both requests have been waiting since the first outage; changes of camera status must
        // not have dropped them.
        h.frame().swap(TestFrames::solid(320, 240, grey));
        h.test.scheduler.advance(200ms);
        QCOMPARE(h.live.size(), size_t(1));
        QCOMPARE(h.archive.size(), size_t(1));
        // A frame went out: the next grab without one is a new outage.
        h.frame().swap(nullptr);
        h.askLive();
        h.test.scheduler.advance(10s);
        QCOMPARE(log.count(noImage), 4);
    }
    void archiveRequestsWaitingForAFrameAreOne()
    {
        LogCapture log;
        Harness h;
        for (int beat = 0; beat < 5; ++beat) {
            h.askArchive();
            h.test.scheduler.advance(60s);
        }
        // Five asks a minute apart leave one grab waiting. The newest handle has to be the pending
        // one, because storing it let go of the handle before.
        QCOMPARE(h.source->pendingGrabs(), 1);
        QVERIFY(h.archiveRequest.pending());
        QCOMPARE(
            log.count(QStringLiteral("MainController: archiveImageRequest: archive image requested")), 5);
        // Ten seconds is ample for further grabs to show up, so a size of one means the earlier
        // asks left nothing behind.
        h.frame().swap(TestFrames::solid(320, 240, grey));
        h.test.scheduler.advance(10s);
        QCOMPARE(h.archive.size(), size_t(1));
        // With a frame there, each request gets its own picture again.
        h.askArchive();
        h.test.scheduler.advance(200ms);
        QCOMPARE(h.archive.size(), size_t(2));
    }
    void grabWaitsTheDelay()
    {
        Harness h;
        h.frame().swap(TestFrames::solid(320, 240, grey));
        h.askLive();
        // The frame is already there, so this is the delay itself and not a wait for a picture:
        // nothing at 199 ms, delivery at exactly 200.
        h.test.scheduler.advance(199ms);
        QVERIFY(h.live.empty());
        h.test.scheduler.advance(1ms);
        QCOMPARE(h.live.size(), size_t(1));
    }
    void twoRequestsWithinTheDelayEachGetTheirOwnTimerAndConsumer()
    {
        Harness h;
        h.frame().swap(TestFrames::solid(320, 240, grey));
        h.askLive();
        // The live grab is due at 200 ms and the archive one, asked at 100, at 300. A shared timer
        // would deliver both together or push the first one back.
        h.test.scheduler.advance(100ms);
        h.askArchive();
        QCOMPARE(h.source->pendingGrabs(), 2);
        h.test.scheduler.advance(100ms);
        QCOMPARE(h.live.size(), size_t(1));
        QCOMPARE(h.archive.size(), size_t(0));
        h.test.scheduler.advance(100ms);
        QCOMPARE(h.live.size(), size_t(1));
        QCOMPARE(h.archive.size(), size_t(1));
        QCOMPARE(h.source->pendingGrabs(), 0);
    }
    // currentJpeg answers at once with an empty optional: unlike requestJpeg it sets no timer and
    // logs no warning.
    void currentJpegBeforeTheFirstFrameGivesNone()
    {
        LogCapture log;
        Harness h;
        QVERIFY(!h.source->currentJpeg());
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(h.test.scheduler.pendingCount(), 0);
    }
    void stampingOffDeliversTheFrameUnchanged()
    {
        Harness h;
        h.timestamp.set(QStringLiteral("Jan 5, 2010 2:07:09 PM"));
        const FramePtr frame = TestFrames::gradient(320, 240);
        h.frame().swap(frame);
        h.askLive();
        h.askArchive();
        h.test.scheduler.advance(200ms);
        const QByteArray expected = plainJpeg(frame);
        QCOMPARE(h.live.at(0), expected);
        QCOMPARE(h.archive.at(0), expected);
        QCOMPARE(*h.source->currentJpeg(), expected);
        // Compares addresses, so an unstamped preview has to show the frame's own memory and not a
        // copy.
        QCOMPARE(h.source->previewImage(frame).constBits(), frame->pixels);
    }
    void stampingOnStampsEveryPath()
    {
        Harness h;
        h.stampOn();
        h.frame().swap(TestFrames::solid(320, 240, grey));
        h.askLive();
        h.askArchive();
        h.test.scheduler.advance(200ms);
        QVERIFY(looksStamped(TestFrames::decodeJpeg(h.live.at(0))));
        QVERIFY(looksStamped(TestFrames::decodeJpeg(h.archive.at(0))));
        QVERIFY(looksStamped(TestFrames::decodeJpeg(*h.source->currentJpeg())));
        // The preview draws the frame it is given, not the current one, hence the second solid
        // frame.
        QVERIFY(looksStamped(h.source->previewImage(TestFrames::solid(320, 240, grey))));
    }
    void stampingOnBeforeTheClockHasRunStampsNothing()
    {
        Harness h;
        h.test.settings->setBool(Keys::SETTS_STAMP, true);
        const FramePtr frame = TestFrames::gradient(320, 240);
        h.frame().swap(frame);
        QCOMPARE(*h.source->currentJpeg(), plainJpeg(frame));
    }
    void picturesAre320x240JpegsWithHalvedChroma_data()
    {
        QTest::addColumn<QSize>("frameSize");
        QTest::newRow("camera size") << QSize(320, 240);
        QTest::newRow("larger") << QSize(640, 480);
        // The 176 by 144 frame is not 4:3, yet the picture must still come out at 320 by 240.
        QTest::newRow("other aspect") << QSize(176, 144);
    }
    void picturesAre320x240JpegsWithHalvedChroma()
    {
        QFETCH(QSize, frameSize);
        Harness h;
        h.frame().swap(TestFrames::gradient(frameSize.width(), frameSize.height()));
        const QByteArray jpeg = *h.source->currentJpeg();
        QCOMPARE(TestFrames::decodeJpeg(jpeg).size(), QSize(320, 240));
        // TJSAMP_420 halves the colour resolution both across and down.
        QCOMPARE(TestFrames::jpegSubsampling(jpeg), int(TJSAMP_420));
    }
    void localServerPictureIsMadeOncePerFrameAndStamp()
    {
        Harness h;
        h.frame().swap(TestFrames::gradient(320, 240));
        // Holding this copy keeps its shared buffer alive, so a new encoding could not land at the
        // same address and pass for the old one.
        const QByteArray first = *h.source->currentJpeg();
        // The very same bytes again, not a new encoding of them.
        QCOMPARE(h.source->currentJpeg()->constData(), first.constData());

        h.stampOn(QStringLiteral("one"));
        const QByteArray stampedOne = *h.source->currentJpeg();
        QVERIFY(stampedOne != first);
        QCOMPARE(h.source->currentJpeg()->constData(), stampedOne.constData());
        // Frame and setting stay as they are; the changed text alone must make the kept picture
        // out of date.
        h.timestamp.set(QStringLiteral("two"));
        const QByteArray stampedTwo = *h.source->currentJpeg();
        QVERIFY(stampedTwo != stampedOne);

        // A fresh source encodes the same frame and stamp to the same bytes.
        Harness fresh;
        // Both sources now hold the very same frame object, so only the encoding is repeated.
        fresh.frame().swap(h.frame().take());
        fresh.stampOn(QStringLiteral("two"));
        QCOMPARE(*fresh.source->currentJpeg(), stampedTwo);

        // A new frame is encoded anew, even with the same content.
        h.frame().swap(TestFrames::gradient(320, 240));
        QVERIFY(h.source->currentJpeg()->constData() != stampedTwo.constData());
    }
    void streamPictureIsTheOthersPictureOfTheSameFrame()
    {
        Harness h;
        // No frame has been swapped in yet, so there is nothing to stream.
        QVERIFY(!h.source->streamJpeg());
        h.stampOn(QStringLiteral("one"));
        h.frame().swap(TestFrames::solid(320, 240, grey));
        h.askLive();
        h.test.scheduler.advance(200ms);
        // The live upload's encoding of this frame and stamp, handed out again.
        const QByteArray streamed = *h.source->streamJpeg();
        QCOMPARE(streamed.constData(), h.live.at(0).constData());
        QVERIFY(looksStamped(TestFrames::decodeJpeg(streamed)));
        // A new stamp or a new frame is a picture of its own, made once.
        h.timestamp.set(QStringLiteral("two"));
        const QByteArray restamped = *h.source->streamJpeg();
        QVERIFY(restamped != streamed);
        QCOMPARE(h.source->streamJpeg()->constData(), restamped.constData());
        QCOMPARE(h.source->currentJpeg()->constData(), h.source->currentJpeg()->constData());
        const FramePtr next = TestFrames::gradient(320, 240);
        h.frame().swap(next);
        // This time the server asks first, and the stream must get the server's buffer: whoever
        // asks first pays for the encoding.
        const QByteArray server = *h.source->currentJpeg();
        QCOMPARE(h.source->streamJpeg()->constData(), server.constData());
        // The picture made a moment ago must not be served once its frame is taken away.
        h.frame().swap(nullptr);
        QVERIFY(!h.source->streamJpeg());
    }
    void aDroppedRequestGetsNothing_data()
    {
        QTest::addColumn<bool>("forArchive");
        QTest::newRow("live image") << false;
        QTest::newRow("archive") << true;
    }
    void aDroppedRequestGetsNothing()
    {
        QFETCH(bool, forArchive);
        Harness h;
        h.frame().swap(TestFrames::solid(320, 240, grey));
        forArchive ? h.askArchive() : h.askLive();
        QVERIFY((forArchive ? h.archiveRequest : h.liveRequest).pending());
        // One of the two handles never held a request; assigning over an idle one has to be
        // harmless. The grab is gone at once, not when its timer comes due.
        h.liveRequest = FrameRequest();
        h.archiveRequest = FrameRequest();
        QCOMPARE(h.source->pendingGrabs(), 0);
        h.test.scheduler.advance(1s);
        QVERIFY(h.live.empty() && h.archive.empty());
    }
    void grabsEndWithTheSourceAndItsRequestsOutliveIt()
    {
        Harness h;
        h.frame().swap(TestFrames::solid(320, 240, grey));
        h.askLive();
        h.askArchive();
        // Destroying the source with two grabs pending must cancel them without running the
        // callbacks, and the handles have to notice.
        h.source.reset();
        h.test.scheduler.advance(1s);
        QVERIFY(h.live.empty() && h.archive.empty());
        QVERIFY(!h.liveRequest.pending() && !h.archiveRequest.pending());
        // Dropping them now touches nothing that is gone.
        h.liveRequest.cancel();
        h.archiveRequest = FrameRequest();
    }
    void wrapSharesThePixelsAndKeepsTheFrame()
    {
        FramePtr frame = TestFrames::solid(320, 240, grey);
        const uint8_t* pixels = frame->pixels;
        // A weak pointer does not keep the frame alive, so it shows when the last real owner lets
        // go.
        std::weak_ptr<const Frame> watch = frame;
        QImage image = FrameSource::wrap(frame);
        QCOMPARE(image.constBits(), pixels);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        // From here the image is the frame's only owner; if it did not hold on, its pixels would
        // dangle.
        frame.reset();
        QVERIFY(!watch.expired());
        image = QImage();
        QVERIFY(watch.expired());
    }
};

// The stamp's text is drawn with fonts, which need the GUI application QTEST_MAIN creates and a
// guiless main does not.
QTEST_MAIN(TestFrameSource)
#include "tst_FrameSource.moc"
