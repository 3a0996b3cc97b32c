/*
 * Checks the picture that is laid over a camera frame: transparent except for a 20-row translucent
 * black band with the time in white on it. Each test renders a text and examines pixels, mostly by
 * finding the box of those that differ from a known background. Limits on text length and the
 * reported painted area are checked as well.
 */
#include "capture/TimeStampImage.h"

#include <QtTest>

namespace {
// The box of pixels that differ from `background`; empty when none do.
QRect differing(const QImage& image, QRgb background)
{
    // A null rectangle united with another gives that other one, so the first differing pixel
    // starts the box. Rows are read as raw 32-bit values, so the image must have a 32-bit format
    // and the background must be in the same form as its pixels.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] != background)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}
// Black at alpha 77 of 255, about 30 percent. Premultiplied because differing() reads the stored
// values; for black both forms are equal, so pixel() can be compared with it too.
const QRgb bandPixel = qPremultiply(qRgba(0, 0, 0, 77));
} // namespace

class TestTimeStampImage : public QObject {
    Q_OBJECT
private slots:
    void emptyTextGivesTheBandOverTheTopRowsOnly()
    {
        TimeStampImage renderer(QRectF(0, 0, 320, 240));
        const QImage stamp = renderer.getImageForTime(QString());
        QCOMPARE(stamp.size(), QSize(320, 240));
        QCOMPARE(stamp.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 240; ++y) {
            const QRgb expected = y < 20 ? bandPixel : qRgba(0, 0, 0, 0);
            // Every seventh column is enough, as the band has no variation across its width.
            for (int x = 0; x < 320; x += 7)
                QCOMPARE(stamp.pixel(x, y), expected);
        }
    }
    void textSitsOnItsBaselineInsideTheBand()
    {
        TimeStampImage renderer(QRectF(0, 0, 320, 240));
        const QImage stamp = renderer.getImageForTime(QStringLiteral("HHHH"));
        // Cropped to the band, so that anything unlike the band is text. The crop starts at 0, 0,
        // which keeps the box in the stamp's own coordinates.
        const QRect text = differing(stamp.copy(0, 0, 320, 20), bandPixel);
        QVERIFY(!text.isEmpty());
        // Capitals stand on the baseline 14 rows below the top edge: their
        // last row is the one above it.
        QCOMPARE(text.bottom(), 13);
        // With the last row at 13, a top of 3 to 6 means capitals 8 to 11 rows high, which leaves
        // room for differences in font rendering.
        QVERIFY2(text.top() >= 3 && text.top() <= 6, qPrintable(QString::number(text.top())));
        QVERIFY2(text.left() >= 5 && text.left() <= 7, qPrintable(QString::number(text.left())));
        // The glyphs are opaque white where they are solid.
        bool white = false;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x)
                white = white || stamp.pixel(x, y) == qRgba(255, 255, 255, 255);
        }
        QVERIFY(white);
        // Nothing below the band.
        QVERIFY(differing(stamp.copy(0, 20, 320, 220), qRgba(0, 0, 0, 0)).isEmpty());
    }
    void sizeIsTheRectangleTruncated()
    {
        // 320.9 becomes 320 and 240.5 becomes 240, not 241. The offset of 10, 20 has no effect on
        // the size.
        TimeStampImage renderer(QRectF(10, 20, 320.9, 240.5));
        QCOMPARE(renderer.getImageForTime(QStringLiteral("x")).size(), QSize(320, 240));
    }
    void emptyRectangleGivesNoStamp()
    {
        // Braces are needed: with parentheses this line would declare a function.
        TimeStampImage renderer { QRectF() };
        QVERIFY(renderer.getImageForTime(QStringLiteral("Jan 5, 2010 2:07:09 PM")).isNull());
    }
    // The limit is 99 UTF-16 units, not visible characters. In the last row 98 letters and an
    // emoji make 100 units; a cut after 99 would leave half a pair, so 98 remain.
    void drawnText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("short") << QStringLiteral("Jan 5, 2010") << QStringLiteral("Jan 5, 2010");
        QTest::newRow("99 kept") << QString(99, QLatin1Char('a')) << QString(99, QLatin1Char('a'));
        QTest::newRow("100 cut") << QString(100, QLatin1Char('a')) << QString(99, QLatin1Char('a'));
        QTest::newRow("not Latin-1 kept") << QStringLiteral("5 \u0444\u0435\u0432\u0440. 2010 \u5348\u5f8c")
                                          << QStringLiteral("5 \u0444\u0435\u0432\u0440. 2010 \u5348\u5f8c");
        // An emoji is two UTF-16 units; a cut through it drops it whole.
        QTest::newRow("pair at the cut")
            << QString(98, QLatin1Char('a')) + QStringLiteral("\U0001F600") << QString(98, QLatin1Char('a'));
    }
    void drawnText()
    {
        QFETCH(QString, text);
        QFETCH(QString, drawn);
        QCOMPARE(TimeStampImage::drawnText(text), drawn);
    }
    void textBeyondNinetyNineCharactersIsNotDrawn()
    {
        // Wide enough for the narrow letters to stay inside the image, so that extra characters
        // would be visible if they were drawn.
        TimeStampImage renderer(QRectF(0, 0, 1200, 40));
        const QString text = QString(99, QLatin1Char('l')) + QStringLiteral("WWWW");
        QCOMPARE(renderer.getImageForTime(text), renderer.getImageForTime(text.left(99)));
        // Guards the comparison above: if the 99th letter were clipped, dropping the rest would
        // change nothing and the test would pass for the wrong reason.
        QVERIFY(renderer.getImageForTime(text.left(99)) != renderer.getImageForTime(text.left(98)));
    }
    void charactersOutsideLatin1AreDrawnAsThemselves()
    {
        TimeStampImage renderer(QRectF(0, 0, 320, 240));
        const QImage greek = renderer.getImageForTime(QStringLiteral("\u03a9\u0416"));
        QVERIFY(!differing(greek.copy(0, 0, 320, 20), bandPixel).isEmpty());
        // Question marks are what a conversion to Latin-1 would leave of these two letters.
        QVERIFY(greek != renderer.getImageForTime(QStringLiteral("??")));
        QVERIFY(greek != renderer.getImageForTime(QString::fromLatin1("\xd8\xc6")));
    }
    void paintedAreaCoversEveryPaintedPixel()
    {
        TimeStampImage renderer(QRectF(0, 0, 320, 240));
        // The accent and ring reach high and the tails of g, j, p and q reach low, which stretches
        // the painted pixels as far up and down as text is likely to go.
        const QString text = QStringLiteral("\u00c9g\u00e5jpq 5 janv. 2010 14:07:09");
        const QImage stamp = renderer.getImageForTime(text);
        const QRect painted = differing(stamp, qRgba(0, 0, 0, 0));
        // The area may be larger than what was painted, but a pixel outside it would be lost where
        // only that area is blended.
        QVERIFY(renderer.paintedArea().contains(painted));
    }
};

QTEST_MAIN(TestTimeStampImage)
#include "tst_TimeStampImage.moc"
