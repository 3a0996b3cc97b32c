// The camera mode the station asks for, from the modes a camera lists: the
// smallest raw one of at least 320 x 240, raw before MJPEG before the rest,
// at the highest rate up to 30 a second.
#include "platform/capture/GstCameraModes.h"
#include "platform/capture/GstHandles.h"

#include <QtTest>

namespace {
// Takes and gives caps as text, so that a test row can hold both as plain strings. The list of
// modes is parsed, handed to the choice, and the chosen mode is printed back; a null choice
// becomes "(none)".
QString chosenFor(const QString& offered)
{
    // The temporary UTF-8 bytes live until the end of this statement, which is long enough for the
    // parser. The handle keeps the parsed caps, and the choice only gets a raw pointer to them.
    GstCapsHandle caps(gst_caps_from_string(offered.toUtf8().constData()));
    GstCapsHandle chosen(GstCameraModes::choose(caps.get()));
    if (!chosen)
        return QStringLiteral("(none)");
    // GStreamer allocates this string for the caller, so a handle holds it; fromUtf8 copies the
    // text before the handle goes.
    GCharHandle text(gst_caps_to_string(chosen.get()));
    return QString::fromUtf8(text.get());
}
} // namespace

class TestGstCameraModes : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the test functions. Parsing caps needs GStreamer initialised, so this
    // cannot move into a later test.
    void initTestCase() { ensureGstInitialised(); }

    void theModeSuitsA320x240Picture_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("chosen");
        // GStreamer prints the type of each field, such as (int), where the offers may leave it
        // out. The comparison is on the text, so the order of the fields counts as well.
        const QString yuy2at640 = "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, "
                                  "framerate=(fraction)30/1";
        // 1280 x 720 comes first in the list, yet 640 x 480 is smaller and still big enough. Of
        // its rates 60, 30 and 15 the choice is 30.
        QTest::newRow("720p and 480p in YUY2 and MJPEG")
            << "video/x-raw, format=YUY2, width=1280, height=720, framerate=30/1; "
               "video/x-raw, format=YUY2, width=640, height=480, framerate={ 60/1, 30/1, 15/1 }; "
               "image/jpeg, width=1280, height=720, framerate=30/1; image/jpeg, width=640, height=480, "
               "framerate=30/1"
            << yuy2at640;
        QTest::newRow("MJPEG listed first")
            << "image/jpeg, width=640, height=480, framerate=30/1; "
               "video/x-raw, format=YUY2, width=640, height=480, framerate=30/1"
            << yuy2at640;
        // 160 x 120 falls out and 320 x 240 beats 800 x 600: a mode of exactly the least size is
        // accepted.
        QTest::newRow("the smallest raw mode that is big enough")
            << "video/x-raw, format=YUY2, width=160, height=120, framerate=30/1; "
               "video/x-raw, format=YUY2, width=800, height=600, framerate=30/1; "
               "video/x-raw, format=YUY2, width=320, height=240, framerate=30/1"
            << "video/x-raw, format=(string)YUY2, width=(int)320, height=(int)240, framerate=(fraction)30/1";
        // The kind of format counts before the size: MJPEG at 1280 x 720 wins over H.264 at 320 x
        // 240.
        QTest::newRow("raw too small: MJPEG before H.264")
            << "video/x-raw, format=YUY2, width=160, height=120, framerate=30/1; "
               "video/x-h264, width=320, height=240, framerate=30/1; image/jpeg, width=1280, height=720, "
               "framerate=30/1"
            << "image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30/1";
        // Both sides must reach the minimum: 352 x 200 has the width but not the 240 lines. With
        // no rate offered, none appears in the result.
        QTest::newRow("wide enough but not tall enough")
            << "video/x-raw, format=NV12, width=352, height=200; video/x-raw, format=NV12, width=352, "
               "height=288"
            << "video/x-raw, format=(string)NV12, width=(int)352, height=(int)288";
        // The range 1 to 60 contains 30, so the result is fixed at 30/1 and not left as a range.
        QTest::newRow("a rate range is capped at 30")
            << "video/x-raw, format=YUY2, width=640, height=480, framerate=[ 1/1, 60/1 ]" << yuy2at640;
        // Of 15, 25 and 50 the last is over 30, which leaves 25 as the highest allowed.
        QTest::newRow("the highest rate under 30 in a list")
            << "video/x-raw, format=YUY2, width=640, height=480, framerate={ 15/1, 25/1, 50/1 }"
            << "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)25/1";
        // With 120 and 60 nothing is within the limit; a mode is still chosen, at the rate nearest
        // above it.
        QTest::newRow("only faster than 30: the slowest")
            << "video/x-raw, format=YUY2, width=640, height=480, framerate={ 120/1, 60/1 }"
            << "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)60/1";
        // At equal size and kind the rate decides, not the place in the list: 30 wins although 15
        // is listed first.
        QTest::newRow("the same size faster up to 30 first")
            << "video/x-raw, format=YUY2, width=640, height=480, framerate=15/1; "
               "video/x-raw, format=YUY2, width=640, height=480, framerate=30/1"
            << yuy2at640;
        // The result names one format only, here the first of the list.
        QTest::newRow("a format list: the first")
            << "video/x-raw, format={ YUY2, NV12 }, width=640, height=480, "
               "framerate=30/1"
            << yuy2at640;
        QTest::newRow("no sizes listed") << "video/x-raw"
                                         << "(none)";
        // The range includes 320 x 240, but only sizes given as fixed numbers count as modes.
        QTest::newRow("only a size range") << "video/x-raw, width=[ 1, 4096 ], height=[ 1, 4096 ]"
                                           << "(none)";
        QTest::newRow("all too small") << "video/x-raw, format=YUY2, width=176, height=144"
                                       << "(none)";
        // ANY caps hold no structure to pick a mode from, so the choice must come back null.
        QTest::newRow("anything") << "ANY"
                                  << "(none)";
    }
    void theModeSuitsA320x240Picture()
    {
        QFETCH(QString, offered);
        QFETCH(QString, chosen);
        QCOMPARE(chosenFor(offered), chosen);
    }
};

QTEST_GUILESS_MAIN(TestGstCameraModes)
#include "tst_GstCameraModes.moc"
