/*
 * Checks how a time stamp is blended onto camera frames. A synthetic frame is wrapped as an image
 * and passed through the stamper, and the result is compared with known pixel values, with a full
 * blend done by hand, or with the input buffer itself. The tests also hold that the source pixels
 * stay unchanged and that a failed stamp returns its input and logs one error.
 */
#include "capture/FrameSource.h"
#include "capture/TimeStamper.h"

#include "LogCapture.h"
#include "TestFrames.h"

#include <QPainter>
#include <QtTest>

namespace {
const QRgb grey = qRgb(128, 128, 128);
}

class TestTimeStamper : public QObject {
    Q_OBJECT
private slots:
    // A null QString still counts as text to stamp, so the band is drawn; only std::nullopt turns
    // the stamp off.
    void bandDarkensTheTopRowsOfAFrameOfTheStampsSize()
    {
        TimeStamper stamper(QRectF(0, 0, 320, 240), QStringLiteral("addTimeStamp3"));
        const FramePtr frame = TestFrames::solid(320, 240, grey);
        const QImage stamped = stamper.stamp(FrameSource::wrap(frame), QString());
        QCOMPARE(stamped.size(), QSize(320, 240));
        for (int y = 0; y < 240; ++y) {
            // Each row is read because the band's edge at row 20 must be exact, while a step of 13
            // samples 25 columns.
            for (int x = 0; x < 320; x += 13) {
                const QRgb pixel = stamped.pixel(x, y);
                QCOMPARE(qAlpha(pixel), 255);
                // In the band a grey of 128 drops to about 90, roughly 70 percent, with one level
                // of rounding allowed.
                if (y < 20)
                    QVERIFY2(qAbs(qRed(pixel) - 90) <= 1, qPrintable(QString::number(qRed(pixel))));
                else
                    QCOMPARE(pixel, grey | 0xff000000u);
            }
        }
        // The camera's pixels are shared and must stay as they were.
        QCOMPARE(reinterpret_cast<const QRgb*>(frame->pixels)[0], grey | 0xff000000u);
    }
    void bandRunsAlongTheTopEdgeWhateverTheStampsHeight_data()
    {
        QTest::addColumn<QSizeF>("stampSize");
        QTest::newRow("lower than the frame") << QSizeF(320, 120);
        QTest::newRow("higher than the frame") << QSizeF(320, 480);
    }
    void bandRunsAlongTheTopEdgeWhateverTheStampsHeight()
    {
        QFETCH(QSizeF, stampSize);
        TimeStamper stamper(QRectF(QPointF(), stampSize), QStringLiteral("addTimeStamp3"));
        const QImage stamped = stamper.stamp(FrameSource::wrap(TestFrames::solid(320, 240, grey)), QString());
        // Below 100 is enough to tell the darkened 90 from the untouched 128.
        QVERIFY(qRed(stamped.pixel(10, 0)) < 100);
        QVERIFY(qRed(stamped.pixel(10, 19)) < 100);
        QCOMPARE(stamped.pixel(10, 20), grey | 0xff000000u);
        QCOMPARE(stamped.pixel(10, 239), grey | 0xff000000u);
    }
    void blendingThePaintedAreaEqualsBlendingTheWholeStamp()
    {
        // The accented capital reaches high and the letters gjpq hang low, so a painted area
        // measured too tightly would cut them and differ from the full blend.
        const QString text = QStringLiteral("Jan 5, 2010 2:07:09 PM \u00c9gjpq");
        TimeStamper stamper(QRectF(0, 0, 320, 240), QStringLiteral("addTimeStamp3"));
        const QImage frame = FrameSource::wrap(TestFrames::gradient(320, 240));
        const QImage stamped = stamper.stamp(frame, text);

        // A deep copy, so that painting here cannot change the frame the stamper was given.
        QImage whole = frame.copy();
        QPainter painter(&whole);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.drawImage(0, 0, TimeStampImage(QRectF(0, 0, 320, 240)).getImageForTime(text));
        painter.end();
        QCOMPARE(stamped, whole);
    }
    void noTextLeavesTheFrameAsItIs()
    {
        TimeStamper stamper(QRectF(0, 0, 320, 240), QStringLiteral("addTimeStamp"));
        const QImage frame = FrameSource::wrap(TestFrames::solid(320, 240, grey));
        // Equal buffer addresses prove that no copy was made, which comparing pixels would not
        // show.
        QCOMPARE(stamper.stamp(frame, std::nullopt).constBits(), frame.constBits());
        TimeStamper empty(QRectF(), QStringLiteral("addTimeStamp"));
        QCOMPARE(empty.stamp(frame, QStringLiteral("now")).constBits(), frame.constBits());
    }
    void aFrameThatCannotBeDrawnOnIsLeftUnstampedAndLogged()
    {
        LogCapture log;
        TimeStamper stamper(QRectF(0, 0, 320, 240), QStringLiteral("addTimeStamp2"));
        QVERIFY(stamper.stamp(QImage(), QStringLiteral("now")).isNull());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(
            QStringLiteral("MainController: addTimeStamp2: Error adding time stamp - ")));
        QCOMPARE(log.flagOf(log.lines().first()), Log::Flag::Error);
    }
};

QTEST_MAIN(TestTimeStamper)
#include "tst_TimeStamper.moc"
