/*
 * Drives the grabber that turns the current frame into JPEG pictures for a live sink, an archive
 * sink, a local caller and a preview. Requests go through a scheduler whose time the tests advance
 * by hand: a request waits 200 ms, then takes the current frame, or waits again if there is none.
 * captureImageData and previewImage answer at once. The stamp setting and the timestamp text
 * together decide whether a picture is stamped, and each test builds its own Harness, so no state
 * passes between them.
 */
#include "capture/FrameGrabber.h"

#include "capture/CurrentFrame.h"
#include "capture/TimestampText.h"
#include "platform/Keys.h"

#include "LogCapture.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QRgb grey = qRgb(128, 128, 128);
// The whole log line, since the tests both count it and look up its flag by this text.
const QString noImage = QStringLiteral("MainController: captureFrame: no image so starting timer again");

// Owns everything the grabber refers to. The frame, settings, scheduler and timestamp are declared
// before the grabber and so outlive it, and the two sinks only collect what they are given.
struct Harness {
    TestPlatform test;
    CurrentFrame frame;
    TimestampText timestamp;
    std::unique_ptr<FrameGrabber> grabber;
    std::vector<QByteArray> live;
    std::vector<QByteArray> archive;

    Harness()
    {
        grabber = std::make_unique<FrameGrabber>(
            frame, *test.settings, test.scheduler, timestamp, QRectF(0, 0, 320, 240));
        grabber->setLiveImageSink([this](const QByteArray& jpeg) { live.push_back(jpeg); });
        grabber->setArchiveSink([this](const QByteArray& jpeg) { archive.push_back(jpeg); });
    }
    // Stamping needs both steps: with the text alone or the setting alone pictures stay plain, as
    // two tests below show.
    void stampOn(const QString& text = QStringLiteral("Jan 5, 2010 2:07:09 PM"))
    {
        timestamp.set(text);
        test.settings->setBool(Keys::SETTS_STAMP, true);
    }
};

// The reference for unstamped pictures. It is compared byte for byte, which works because the same
// pixels encode to the same bytes.
QByteArray plainJpeg(const FramePtr& frame)
{
    JpegEncoder encoder;
    return encoder.encode(FrameGrabber::wrap(frame));
}

// Mean red value of a row of a decoded picture.
int rowRed(const QImage& image, int y)
{
    // The mean is a whole number, rounded down. The picture must be at least one pixel wide, or
    // the division fails.
    int sum = 0;
    for (int x = 0; x < image.width(); ++x)
        sum += qRed(image.pixel(x, y));
    return sum / image.width();
}

// Expects a plain grey picture. Row 1 lies in the band above the text, row 25 just below the band,
// and row 120 is untouched picture. The band takes grey 128 down to about 90, a drop of 38 that
// clears the margin of 25, while the 3 levels allowed at row 25 absorb JPEG loss.
bool looksStamped(const QImage& image)
{
    return rowRed(image, 1) < rowRed(image, 120) - 25 && qAbs(rowRed(image, 25) - rowRed(image, 120)) <= 3;
}
} // namespace

class TestFrameGrabber : public QObject {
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
        LogCapture log;
        Harness h;
        forArchive ? h.grabber->archiveImageRequest() : h.grabber->imageRequest();
        // With no frame, the attempts at 200, 400 and 600 ms each log one warning and leave
        // exactly one timer for the next try.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            h.test.scheduler.advance(200ms);
            QCOMPARE(log.count(noImage), attempt);
            QCOMPARE(log.flagOf(noImage), Log::Flag::Warning);
            QCOMPARE(h.grabber->pendingGrabs(), 1);
            // A failed attempt starts a full new delay instead of retrying at once.
            QCOMPARE(h.test.scheduler.nextDue(), 200ms);
        }
        QVERIFY(h.live.empty() && h.archive.empty());
        // The frame arrives after the third attempt, so the fourth, at 800 ms, delivers it to the
        // consumer that asked.
        h.frame.swap(TestFrames::solid(320, 240, grey));
        h.test.scheduler.advance(200ms);
        QCOMPARE(h.live.size(), size_t(forArchive ? 0 : 1));
        QCOMPARE(h.archive.size(), size_t(forArchive ? 1 : 0));
        QCOMPARE(h.grabber->pendingGrabs(), 0);
        // Time for fifty more delays: a timer still repeating after delivery would show up as a
        // second picture.
        h.test.scheduler.advance(10s);
        QCOMPARE(h.live.size() + h.archive.size(), size_t(1));
        if (forArchive) {
            QVERIFY(
                log.contains(QStringLiteral("MainController: archiveImageRequest: archive image requested")));
            QVERIFY(!log.contains(QStringLiteral("MainController: getImage: called.")));
        } else {
            QVERIFY(log.contains(QStringLiteral("MainController: imageRequest: reflector image requested")));
            // Three attempts without a frame and the one that delivered.
            QCOMPARE(log.count(QStringLiteral("MainController: getImage: called.")), 4);
        }
    }
    void grabWaitsTheDelay()
    {
        Harness h;
        h.frame.swap(TestFrames::solid(320, 240, grey));
        h.grabber->imageRequest();
        // One millisecond short of the delay, to pin down the exact moment of the grab even though
        // a frame is already there.
        h.test.scheduler.advance(199ms);
        QVERIFY(h.live.empty());
        h.test.scheduler.advance(1ms);
        QCOMPARE(h.live.size(), size_t(1));
    }
    void twoRequestsWithinTheDelayEachGetTheirOwnTimerAndConsumer()
    {
        Harness h;
        h.frame.swap(TestFrames::solid(320, 240, grey));
        h.grabber->imageRequest();
        // The requests are made at 0 and 100 ms and so fall due at 200 and 300 ms. If the second
        // one replaced or restarted the first timer, the live picture would be missing at 200 ms.
        h.test.scheduler.advance(100ms);
        h.grabber->archiveImageRequest();
        QCOMPARE(h.grabber->pendingGrabs(), 2);
        h.test.scheduler.advance(100ms);
        QCOMPARE(h.live.size(), size_t(1));
        QCOMPARE(h.archive.size(), size_t(0));
        h.test.scheduler.advance(100ms);
        QCOMPARE(h.live.size(), size_t(1));
        QCOMPARE(h.archive.size(), size_t(1));
        QCOMPARE(h.grabber->pendingGrabs(), 0);
    }
    void captureImageDataBeforeTheFirstFrameGivesNone()
    {
        LogCapture log;
        Harness h;
        // Unlike a request, this call neither logs nor starts a timer when there is no frame; it
        // returns an empty result at once.
        QVERIFY(!h.grabber->captureImageData());
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(h.test.scheduler.pendingCount(), 0);
    }
    void stampingOffDeliversTheFrameUnchanged()
    {
        Harness h;
        // The text is there but the setting is not on, so the setting alone must keep the stamp
        // away.
        h.timestamp.set(QStringLiteral("Jan 5, 2010 2:07:09 PM"));
        const FramePtr frame = TestFrames::gradient(320, 240);
        h.frame.swap(frame);
        h.grabber->imageRequest();
        h.grabber->archiveImageRequest();
        h.test.scheduler.advance(200ms);
        const QByteArray expected = plainJpeg(frame);
        QCOMPARE(h.live.at(0), expected);
        QCOMPARE(h.archive.at(0), expected);
        QCOMPARE(*h.grabber->captureImageData(), expected);
        const QImage preview = FrameGrabber::wrap(frame);
        // Equal addresses mean that the preview comes back without its pixels being copied.
        QCOMPARE(h.grabber->previewImage(preview).constBits(), preview.constBits());
    }
    void stampingOnStampsEveryPath()
    {
        Harness h;
        h.stampOn();
        h.frame.swap(TestFrames::solid(320, 240, grey));
        h.grabber->imageRequest();
        h.grabber->archiveImageRequest();
        h.test.scheduler.advance(200ms);
        QVERIFY(looksStamped(TestFrames::decodeJpeg(h.live.at(0))));
        QVERIFY(looksStamped(TestFrames::decodeJpeg(h.archive.at(0))));
        QVERIFY(looksStamped(TestFrames::decodeJpeg(*h.grabber->captureImageData())));
        // The preview is handed back as an image without passing through JPEG, so it is checked
        // directly.
        QVERIFY(looksStamped(h.grabber->previewImage(FrameGrabber::wrap(TestFrames::solid(320, 240, grey)))));
    }
    void stampingOnBeforeTheClockHasRunStampsNothing()
    {
        Harness h;
        // The setting is on but no text has been set yet, and not even the band may be drawn.
        h.test.settings->setBool(Keys::SETTS_STAMP, true);
        const FramePtr frame = TestFrames::gradient(320, 240);
        h.frame.swap(frame);
        QCOMPARE(*h.grabber->captureImageData(), plainJpeg(frame));
    }
    void picturesAre320x240JpegsWithHalvedChroma_data()
    {
        QTest::addColumn<QSize>("frameSize");
        QTest::newRow("camera size") << QSize(320, 240);
        QTest::newRow("larger") << QSize(640, 480);
        // 176 x 144 is not 4:3, yet the picture still has to come out at 320 x 240.
        QTest::newRow("other aspect") << QSize(176, 144);
    }
    void picturesAre320x240JpegsWithHalvedChroma()
    {
        QFETCH(QSize, frameSize);
        Harness h;
        h.frame.swap(TestFrames::gradient(frameSize.width(), frameSize.height()));
        const QByteArray jpeg = *h.grabber->captureImageData();
        QCOMPARE(TestFrames::decodeJpeg(jpeg).size(), QSize(320, 240));
        // 4:2:0 halves the colour resolution in both directions.
        QCOMPARE(TestFrames::jpegSubsampling(jpeg), int(TJSAMP_420));
    }
    void localServerPictureIsMadeOncePerFrameAndStamp()
    {
        Harness h;
        h.frame.swap(TestFrames::gradient(320, 240));
        // Copies of a QByteArray share one buffer, so equal constData pointers mean the cached
        // picture was returned. Holding on to these copies also keeps their buffers allocated, so
        // a new encoding cannot land at an old address and pass for the cached one.
        const QByteArray first = *h.grabber->captureImageData();
        // The very same bytes again, not a new encoding of them.
        QCOMPARE(h.grabber->captureImageData()->constData(), first.constData());

        // The frame stays the same from here on; the change of stamp alone must make a new
        // picture.
        h.stampOn(QStringLiteral("one"));
        const QByteArray stampedOne = *h.grabber->captureImageData();
        QVERIFY(stampedOne != first);
        QCOMPARE(h.grabber->captureImageData()->constData(), stampedOne.constData());
        h.timestamp.set(QStringLiteral("two"));
        const QByteArray stampedTwo = *h.grabber->captureImageData();
        QVERIFY(stampedTwo != stampedOne);

        // A fresh grabber encodes the same frame and stamp to the same bytes.
        Harness fresh;
        fresh.frame.swap(h.frame.take());
        fresh.stampOn(QStringLiteral("two"));
        QCOMPARE(*fresh.grabber->captureImageData(), stampedTwo);

        // A new frame is encoded anew, even with the same content.
        h.frame.swap(TestFrames::gradient(320, 240));
        QVERIFY(h.grabber->captureImageData()->constData() != stampedTwo.constData());
    }
    void pendingGrabsEndWithTheGrabber()
    {
        Harness h;
        h.frame.swap(TestFrames::solid(320, 240, grey));
        h.grabber->imageRequest();
        // Destroyed while its grab is still waiting. Advancing past the due time would run a
        // callback into a dead object if the timer had not ended with it.
        h.grabber.reset();
        h.test.scheduler.advance(1s);
        QVERIFY(h.live.empty());
    }
    void wrapSharesThePixelsAndKeepsTheFrame()
    {
        FramePtr frame = TestFrames::solid(320, 240, grey);
        const uint8_t* pixels = frame->pixels;
        // A weak pointer watches the frame without keeping it alive.
        std::weak_ptr<const Frame> watch = frame;
        QImage image = FrameGrabber::wrap(frame);
        QCOMPARE(image.constBits(), pixels);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        // From here the image is the only thing that keeps the frame, and its pixels, alive.
        frame.reset();
        QVERIFY(!watch.expired());
        // Dropping the image must release the last reference, or each wrapped frame would leak.
        image = QImage();
        QVERIFY(watch.expired());
    }
};

QTEST_MAIN(TestFrameGrabber)
#include "tst_FrameGrabber.moc"
