/*
 * Checks that the controller's single frame source feeds both uploaders, and that the time stamp
 * is drawn only when the view has a preview. The stamp tests swap in a gradient, read the JPEG
 * before and after stamping is switched on, and compare pixels of the decoded pictures.
 */
#include "platform/Keys.h"

#include "ControllerHarness.h"
#include "TestFrames.h"

#include <QtTest>

using namespace std::chrono_literals;

class TestMainControllerFrames : public QObject {
    Q_OBJECT
private slots:
    void theUploadsHoldTheControllersOneFrameSource()
    {
        ControllerHarness h;
        h.startServices();
        FrameSource* frames = &h.controller->frameSource();
        QCOMPARE(h.services.lastLiveImage->frames, frames);
        QCOMPARE(h.services.lastArchive->frames, frames);
    }
    void stampsHaveThePicturesSizeWhenThereIsAPreview_data()
    {
        QTest::addColumn<QRect>("preview");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("preview of the picture's size") << QRect(0, 0, 320, 240) << true;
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
        h.controller->frameSource().currentFrame().swap(frame);
        // Taken before stamping is switched on, as the reference for the untouched part of the
        // picture.
        const QByteArray plain = *h.controller->frameSource().currentJpeg();
        h.settings().setBool(Keys::SETTS_STAMP, true);
        const QImage picture = TestFrames::decodeJpeg(*h.controller->frameSource().currentJpeg());
        // A band across the whole top edge, or none.
        QCOMPARE(qGray(picture.pixel(310, 5)) < qGray(picture.pixel(310, 30)) - 30, stamped);
        // The bottom left corner lies outside the band and must keep its grey. Both sides have
        // been through JPEG, so they can be compared exactly.
        QCOMPARE(qGray(picture.pixel(10, 230)), qGray(TestFrames::decodeJpeg(plain).pixel(10, 230)));
    }
};

QTEST_MAIN(TestMainControllerFrames)
#include "tst_MainControllerFrames.moc"
