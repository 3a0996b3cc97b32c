/*
 * Follows a picture from the controller's current frame to its clients. A test swaps a generated
 * gradient into the frame, then either posts the request notifications and looks at what the fake
 * live image and archive clients received, or asks the grabber directly. The JPEGs are decoded
 * again to check their size and whether the stamp was drawn.
 */
#include "platform/Keys.h"

#include "ControllerHarness.h"
#include "TestFrames.h"

#include <QtTest>

using namespace std::chrono_literals;

class TestMainControllerFrames : public QObject {
    Q_OBJECT
private slots:
    void frameRequestsReachTheirClientAsJpegs()
    {
        ControllerHarness h;
        h.startServices();
        h.controller->currentFrame().swap(TestFrames::gradient(320, 240));
        h.post(Keys::NOTIF_REQ_IMG);
        h.post(Keys::NOTIF_REQ_ARC_IMG);
        // The scheduler moves only by hand, so this gives the work queued by both requests its
        // time without a real wait.
        h.test.scheduler.advance(200ms);
        QCOMPARE(h.services.lastLiveImage->images.size(), 1);
        QCOMPARE(h.services.lastArchive->images.size(), 1);
        QCOMPARE(TestFrames::decodeJpeg(h.services.lastLiveImage->images.at(0)).size(), QSize(320, 240));
        QCOMPARE(h.services.lastArchive->images.at(0), h.services.lastLiveImage->images.at(0));
    }
    void stampsHaveThePicturesSizeWhenThereIsAPreview_data()
    {
        QTest::addColumn<QRect>("preview");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("preview of the picture's size") << QRect(0, 0, 320, 240) << true;
        // This preview is half as wide as the picture. The stamp is looked for at x = 310, so one
        // drawn at the preview's size would end at 160 and be missed.
        QTest::newRow("preview not laid out yet") << QRect(0, 0, 160, 120) << true;
        QTest::newRow("no preview") << QRect() << false;
    }
    void stampsHaveThePicturesSizeWhenThereIsAPreview()
    {
        QFETCH(QRect, preview);
        QFETCH(bool, stamped);
        ControllerHarness h;
        h.view.captureFrame = preview;
        h.startServices();
        const FramePtr frame = TestFrames::gradient(320, 240);
        h.controller->currentFrame().swap(frame);
        // Taken before the stamp is switched on, as the reference for the part of the picture that
        // must not change.
        const QByteArray plain = *h.controller->frameGrabber()->captureImageData();
        h.settings().setBool(Keys::SETTS_STAMP, true);
        // The band counts as present when the pixel at y = 5 is more than 30 grey levels darker
        // than the one at y = 30 in the same column: 100 against 140 passes, 120 against 140 does
        // not.
        const QImage picture = TestFrames::decodeJpeg(*h.controller->frameGrabber()->captureImageData());
        // A band across the whole top edge, or none.
        QCOMPARE(qGray(picture.pixel(310, 5)) < qGray(picture.pixel(310, 30)) - 30, stamped);
        // The bottom left corner must match the plain picture, so the stamp stays off the lower
        // part.
        QCOMPARE(qGray(picture.pixel(10, 230)), qGray(TestFrames::decodeJpeg(plain).pixel(10, 230)));
    }
};

QTEST_MAIN(TestMainControllerFrames)
#include "tst_MainControllerFrames.moc"
