// The time of day on the test pattern: drawn in the top right corner over a
// shade, laid out again only when the second changes, never past the picture.
#include "platform/capture/PatternClock.h"

#include <QtTest>

#include <vector>

namespace {
constexpr int width = 320;
constexpr int height = 240;
// Bytes from one row to the next: four for each pixel and no padding, so 1280.
constexpr int stride = width * 4;

// A picture of one blue, as the pattern's last bar.
std::vector<unsigned char> bluePicture(int w = width, int h = height)
{
    std::vector<unsigned char> pixels(std::size_t(w) * 4 * h);
    // Byte 0 is blue and byte 3 is alpha; green and red stay at zero.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 192;
        pixels[i + 3] = 255;
    }
    return pixels;
}

bool isWhite(const unsigned char* pixel)
{
    // All three colours must be high, so neither the blue ground nor its darkened shade counts as
    // white.
    return pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
}

struct Touched {
    QRect area; // every pixel that changed
    int white = 0;
};

// Finds what the clock has drawn by comparing the pictures pixel by pixel. Both must have the same
// size, and w turns an index into a place: pixel 645 at width 320 is column 5 of row 2.
Touched compare(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after, int w)
{
    Touched touched;
    for (std::size_t i = 0; i < before.size(); i += 4) {
        if (std::equal(before.begin() + long(i), before.begin() + long(i) + 4, after.begin() + long(i)))
            continue;
        const int pixel = int(i / 4);
        // The empty rectangle takes the first pixel as it is and then grows to enclose each
        // further one.
        touched.area |= QRect(pixel % w, pixel / w, 1, 1);
        touched.white += isWhite(&after[i]) ? 1 : 0;
    }
    return touched;
}

// Today at that local time.
std::time_t at(int hour, int minute, int second)
{
    // Today's date is kept and only the time replaced, in local time since that is what the clock
    // shows.
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime find out whether summer time applies at the new hour; the value for the present
    // moment could be an hour off.
    local.tm_isdst = -1;
    return std::mktime(&local);
}
} // namespace

class tst_PatternClock : public QObject {
    Q_OBJECT
private slots:
    void theTimeIsDrawnInTheTopRightCornerOverItsShade()
    {
        PatternClock clock;
        const std::vector<unsigned char> before = bluePicture();
        std::vector<unsigned char> picture = before;
        clock.drawOn(picture.data(), width, height, stride, at(12, 34, 56));
        QCOMPARE(clock.shownText(), QStringLiteral("12:34:56"));
        const Touched touched = compare(before, picture, width);
        QVERIFY(touched.white > 20);
        // QRect::right() is the last column inside the area, hence the - 1: exactly margin columns
        // to its right are unchanged.
        QCOMPARE(touched.area.right(), width - 1 - PatternClock::margin);
        QCOMPARE(touched.area.top(), PatternClock::margin);
        // At most 159 x 59 pixels of the 320 x 240 may be touched.
        QVERIFY(touched.area.width() < width / 2 && touched.area.height() < height / 4);
        // The shade darkens the picture; the alpha stays opaque.
        const unsigned char* corner
            = &picture[std::size_t(touched.area.top()) * stride + std::size_t(touched.area.left()) * 4];
        // This corner of the changed area belongs to the shade: blue has gone below its 192, and
        // the alpha is still 255.
        QVERIFY(corner[0] < 192);
        QCOMPARE(int(corner[3]), 255);
    }

    void theSameSecondLooksTheSameAndTheNextOneDiffers()
    {
        PatternClock clock;
        std::vector<unsigned char> first = bluePicture();
        std::vector<unsigned char> again = bluePicture();
        std::vector<unsigned char> next = bluePicture();
        // Each call gets a fresh picture, as drawing twice on one would darken the shade again and
        // spoil the comparison.
        clock.drawOn(first.data(), width, height, stride, at(9, 0, 0));
        clock.drawOn(again.data(), width, height, stride, at(9, 0, 0));
        clock.drawOn(next.data(), width, height, stride, at(9, 0, 1));
        QVERIFY(first == again);
        QVERIFY(first != next);
        QCOMPARE(clock.shownText(), QStringLiteral("09:00:01"));
    }

    void aPictureTooSmallForItIsLeftAsItIs()
    {
        PatternClock clock;
        const std::vector<unsigned char> before = bluePicture(40, 30);
        std::vector<unsigned char> picture = before;
        // At 40 x 30 the time does not fit, and not one byte may change: a part of it would be no
        // use and could reach past the rows.
        clock.drawOn(picture.data(), 40, 30, 40 * 4, at(12, 0, 0));
        QVERIFY(picture == before);
    }
};

// Starts a GUI application, which Qt needs before it can use fonts and draw text.
QTEST_MAIN(tst_PatternClock)
#include "tst_PatternClock.moc"
