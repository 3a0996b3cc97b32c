// Privacy masks: their stored form in a camera's entry (older entries, bad
// values), their pixels on pictures of any size, and the frame source filling
// them on every way out before the stamp, as the camera's entry has them now.
#include "TestFrameSource.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "capture/JpegEncoder.h"
#include "capture/MaskedJpegEncoder.h"
#include "capture/PrivacyMasks.h"
#include "platform/Keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Follows privacy masks from the JSON in a camera's entry to filled pixels in finished pictures.
// Masks are rectangles in fractions of the picture, from 0 to 1, so one mask fits every picture
// size. The first tests call the parsing, geometry, filling and encoding directly; the later ones
// write masks to the settings with storeMasks, pick a camera with setCamera on the current frame
// and look at what the frame source gives out. The camera's moniker joins the two sides: masks
// apply only while the chosen camera matches the entry that holds them.
Q_DECLARE_METATYPE(PrivacyMaskList)

namespace {
// The id is the name plus "-serial", which is what the hand-written entries below use, so
// camera("Garden") finds them.
DeviceMoniker camera(const QString& name)
{
    return { QStringLiteral("video"), name + "-serial", name };
}

// Pastes the text in as it is, without quoting or checking, so a test can put malformed values
// where the masks belong.
QByteArray entryWithMasks(const QByteArray& masksJson)
{
    return "[{\"kind\":\"video\",\"id\":\"Garden-serial\",\"name\":\"Garden\",\"masks\":" + masksJson + "}]";
}

bool near(const QRectF& one, const QRectF& other)
{
    // On a side of 1280 pixels this is about a quarter of a pixel, enough for rounding in the
    // stored decimals and too little to hide a misplaced mask.
    const double slack = 0.0002;
    return std::abs(one.x() - other.x()) < slack && std::abs(one.y() - other.y()) < slack
        && std::abs(one.width() - other.width()) < slack && std::abs(one.height() - other.height()) < slack;
}

// Whether every pixel of `area` is `colour`, give or take what JPEG does to a solid block.
bool solidIn(const QImage& picture, const QRect& area, QRgb colour, int tolerance)
{
    // QRect's bottom and right are the last row and column inside it, hence <=. The area must lie
    // within the picture.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Alpha is left out of the comparison, as a JPEG carries none.
            if (std::abs(qRed(pixel) - qRed(colour)) > tolerance
                || std::abs(qGreen(pixel) - qGreen(colour)) > tolerance
                || std::abs(qBlue(pixel) - qBlue(colour)) > tolerance)
                return false;
        }
    }
    // An empty area also ends up here and counts as solid.
    return true;
}
} // namespace

class TestPrivacyMasks : public QObject {
    Q_OBJECT

    static void storeMasks(TestPlatform& test, const DeviceMoniker& moniker, const PrivacyMaskList& masks)
    {
        // Writes the whole list anew with a single entry, so masks stored earlier for another
        // camera are gone. Monikers and mask lists are paired by position.
        test.settings->setValue(
            Keys::SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ moniker }, { masks }));
    }

private slots:
    void storedValuesReadAsMasks_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // Needs the metatype declared at the top; without it the list could not travel through a
        // test data column.
        QTest::addColumn<PrivacyMaskList>("expected");
        // Half the width and half the height, centred.
        const QRectF quarter(0.25, 0.25, 0.5, 0.5);
        QTest::newRow("older entry without masks")
            << QByteArray("[{\"kind\":\"video\",\"id\":\"Garden-serial\",\"name\":\"Garden\"}]")
            << PrivacyMaskList();
        QTest::newRow("one") << entryWithMasks("[[0.25,0.25,0.5,0.5]]") << PrivacyMaskList { quarter };
        QTest::newRow("several, in order") << entryWithMasks("[[0,0,0.1,0.1],[0.25,0.25,0.5,0.5]]")
                                           << PrivacyMaskList { QRectF(0, 0, 0.1, 0.1), quarter };
        // From 0.8 the mask would reach 1.3 and from 0.9 down to 1.4; cut at 1, that leaves 0.2 by
        // 0.1.
        QTest::newRow("beyond the right and bottom edges is cut")
            << entryWithMasks("[[0.8,0.9,0.5,0.5]]") << PrivacyMaskList { QRectF(0.8, 0.9, 0.2, 0.1) };
        // Cutting moves the corner but not the far edge: -0.5 plus 1 ends at 0.5, and so does -1
        // plus 1.5, so the size shrinks along with the move.
        QTest::newRow("before the left and top edges is cut")
            << entryWithMasks("[[-0.5,-1,1,1.5]]") << PrivacyMaskList { QRectF(0, 0, 0.5, 0.5) };
        QTest::newRow("wholly outside is dropped")
            << entryWithMasks("[[1.5,0,0.2,0.2]]") << PrivacyMaskList();
        QTest::newRow("no area is dropped") << entryWithMasks("[[0.1,0.1,0,0.3]]") << PrivacyMaskList();
        // A negative size in storage is not turned round, unlike a drag in fromPixels, where it
        // only tells the direction.
        QTest::newRow("negative size is dropped")
            << entryWithMasks("[[0.5,0.5,-0.2,0.2]]") << PrivacyMaskList();
        // One bad value costs only itself, not the whole list.
        QTest::newRow("three numbers is dropped, the good one kept")
            << entryWithMasks("[[0.1,0.1,0.2],[0.25,0.25,0.5,0.5]]") << PrivacyMaskList { quarter };
        // The text "0" is not read as the number 0, and null does not become 0 either.
        QTest::newRow("words are dropped")
            << entryWithMasks("[[\"0\",0,0.5,0.5],[null,0,1,1],{}]") << PrivacyMaskList();
        QTest::newRow("masks not a list") << entryWithMasks("\"all of it\"") << PrivacyMaskList();
        QTest::newRow("masks a number") << entryWithMasks("7") << PrivacyMaskList();
        // A list that cannot be parsed gives no masks and no failure.
        QTest::newRow("list not JSON") << QByteArray("\x01\x02not json") << PrivacyMaskList();
        QTest::newRow("list an object") << QByteArray("{\"masks\":[[0,0,1,1]]}") << PrivacyMaskList();
        QTest::newRow("another camera's entry") << QByteArray(
            "[{\"kind\":\"video\",\"id\":\"Porch-serial\",\"name\":\"Porch\",\"masks\":[[0,0,1,1]]}]")
                                                << PrivacyMaskList();
        // These entries have no name and still match, so kind and id decide. Both masks apply, in
        // the order of the entries.
        QTest::newRow("the camera listed twice hides both")
            << QByteArray("[{\"kind\":\"video\",\"id\":\"Garden-serial\",\"masks\":[[0,0,0.5,0.5]]},"
                          "{\"kind\":\"video\",\"id\":\"Garden-serial\",\"masks\":[[0.5,0.5,0.5,0.5]]}]")
            << PrivacyMaskList { QRectF(0, 0, 0.5, 0.5), QRectF(0.5, 0.5, 0.5, 0.5) };
    }
    void storedValuesReadAsMasks()
    {
        QFETCH(QByteArray, stored);
        QFETCH(PrivacyMaskList, expected);
        const PrivacyMaskList masks = PrivacyMasks::stored(stored, camera(QStringLiteral("Garden")));
        // Comes before the loop because QCOMPARE leaves the test on a mismatch, which keeps
        // expected.at(i) within range.
        QCOMPARE(masks.size(), expected.size());
        for (int i = 0; i < masks.size(); ++i)
            QVERIFY2(near(masks.at(i), expected.at(i)), qPrintable(QStringLiteral("mask %1").arg(i)));
    }

    void masksComeBackFromTheirStoredFormAtLeastAsLarge()
    {
        // Six decimals, so rounding on the way to storage would show. It may only go outwards: the
        // left edge 0.123456 must not move right, nor the right edge 0.456789 move left, or a
        // strip of what was hidden would appear.
        const PrivacyMaskList drawn { QRectF(0.123456, 0.2, 0.333333, 0.1), QRectF(0, 0, 1, 1) };
        const PrivacyMaskList back = MaskGeometry::fromJson(MaskGeometry::toJson(drawn));
        QCOMPARE(back.size(), drawn.size());
        for (int i = 0; i < drawn.size(); ++i) {
            QVERIFY(near(back.at(i), drawn.at(i)));
            // Within what no picture's pixels can tell apart.
            QVERIFY(back.at(i).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(drawn.at(i)));
        }
    }

    void pixelsCoverTheMaskOnEveryPictureSize_data()
    {
        QTest::addColumn<QRectF>("mask");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        // 0.25 and 0.5 of 320 give 80 and 160; 0.5 and 0.25 of 240 give 120 and 60.
        QTest::newRow("exact") << QRectF(0.25, 0.5, 0.5, 0.25) << QSize(320, 240) << QRect(80, 120, 160, 60);
        QTest::newRow("same mask, another mode")
            << QRectF(0.25, 0.5, 0.5, 0.25) << QSize(1280, 720) << QRect(320, 360, 640, 180);
        // Across, 0.004 to 0.008 of 320 is 1.28 to 2.56, widened to pixels 1 and 2; down, of 240,
        // it is 0.96 to 1.92, widened to rows 0 and 1. Rounding to the nearest pixel would leave
        // part of the mask uncovered.
        QTest::newRow("part pixels are covered")
            << QRectF(0.004, 0.004, 0.004, 0.004) << QSize(320, 240) << QRect(1, 0, 2, 2);
        QTest::newRow("whole picture") << QRectF(0, 0, 1, 1) << QSize(320, 240) << QRect(0, 0, 320, 240);
        // The mask would run from pixel 9 to 14; only the last row and column exist.
        QTest::newRow("never beyond the picture")
            << QRectF(0.9, 0.9, 0.5, 0.5) << QSize(10, 10) << QRect(9, 9, 1, 1);
        QTest::newRow("nothing on an empty picture") << QRectF(0, 0, 1, 1) << QSize(0, 0) << QRect();
    }
    void pixelsCoverTheMaskOnEveryPictureSize()
    {
        QFETCH(QRectF, mask);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        QCOMPARE(MaskGeometry::toPixels(mask, size), expected);
    }

    void aDragInPixelsBecomesARelativeMask()
    {
        // Dragged up and to the left: 240 back by 160 spans 80 to 240, and 180 back by 120 spans
        // 60 to 180, which is the middle half each way.
        QCOMPARE(*MaskGeometry::fromPixels(QRectF(240, 180, -160, -120), QSize(320, 240)),
            QRectF(0.25, 0.25, 0.5, 0.5));
        // Across, -40 to 60 is cut to 0 to 60; down, 200 to 300 is cut to 200 to 240.
        QCOMPARE(*MaskGeometry::fromPixels(QRectF(-40, 200, 100, 100), QSize(320, 240)),
            QRectF(0, 200.0 / 240, 60.0 / 320, 40.0 / 240));
        // A drag wholly past the right edge leaves no mask, and neither does a picture without a
        // size, which could not be divided by.
        QVERIFY(!MaskGeometry::fromPixels(QRectF(400, 0, 10, 10), QSize(320, 240)));
        QVERIFY(!MaskGeometry::fromPixels(QRectF(0, 0, 10, 10), QSize()));
    }

    void fillLeavesTheCameraPixelsAndAnUnmaskedPictureAlone()
    {
        const FramePtr frame = TestFrames::gradient(320, 240);
        const QImage wrapped = FrameSource::wrap(frame);
        // With no masks the same memory comes back, so an unmasked picture costs no copy.
        QCOMPARE(PrivacyMasks::fill(wrapped, {}).constBits(), wrapped.constBits());
        // Covers columns 0 to 159 at full height: column 10 is inside, column 200 outside.
        const QImage filled = PrivacyMasks::fill(wrapped, { QRectF(0, 0, 0.5, 1) });
        QVERIFY(filled.constBits() != wrapped.constBits());
        QCOMPARE(filled.pixel(10, 10), PrivacyMasks::fillColour);
        QCOMPARE(filled.pixel(200, 10), wrapped.pixel(200, 10));
        // The wrapped image points at the camera's own memory; filling in place would have
        // blackened it for the frame's other users.
        QVERIFY(wrapped.pixel(10, 10) != PrivacyMasks::fillColour);
    }

    void theMaskedEncoderHidesTheMasksAndLeavesTheRestAsTheWholeEncoderDoes()
    {
        const FramePtr frame = TestFrames::gradient(320, 240);
        const QImage picture = FrameSource::wrap(frame);
        // Off the 16-pixel blocks, so the edges are rounded both ways.
        const PrivacyMaskList masks { QRectF(0.1, 0.1, 0.3, 0.3), QRectF(0.55, 0.6, 0.2, 0.25) };
        // In pixels the masks span 32 to 128 by 24 to 96, and 176 to 240 by 144 to 204. The edges
        // at 24 and 204 fall inside a block, the others on block borders.
        const QImage masked = TestFrames::decodeJpeg(MaskedJpegEncoder().encode(picture, masks));
        const QImage whole = TestFrames::decodeJpeg(JpegEncoder().encode(picture));
        QCOMPARE(masked.size(), QSize(320, 240));
        // Inside the masks' whole 16-pixel blocks, less the pixels the decoder blends with the next block.
        QVERIFY(solidIn(masked, QRect(34, 34, 92, 60), PrivacyMasks::fillColour, 2));
        // The whole blocks inside the second mask run from 176 to 240 and 144 to 192; two pixels
        // off each side give 178 to 237 and 146 to 189.
        QVERIFY(solidIn(masked, QRect(178, 146, 60, 44), PrivacyMasks::fillColour, 2));
        // A block away from every mask the pictures are the same.
        for (const QRect& apart :
            { QRect(0, 128, 144, 112), QRect(256, 0, 64, 240), QRect(144, 0, 96, 128) }) {
            // The third area shows the spacing: it starts at column 144, one block past the first
            // mask's edge at 128, and ends before row 128, one block above the second mask's top
            // at 144. With that distance the match must be exact, without tolerance.
            for (int y = apart.top(); y <= apart.bottom(); ++y) {
                for (int x = apart.left(); x <= apart.right(); ++x)
                    QVERIFY2(masked.pixel(x, y) == whole.pixel(x, y),
                        qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // Nothing to hide encodes as the whole encoder does.
        QCOMPARE(TestFrames::decodeJpeg(MaskedJpegEncoder().encode(picture, {})), whole);
    }

    void everyWayOutIsMaskedBeforeTheStamp()
    {
        TestPlatform test;
        TestFrameSource frames(test);
        const DeviceMoniker garden = camera(QStringLiteral("Garden"));
        // Across the stamp's band and the middle of the picture.
        storeMasks(test, garden, { QRectF(0, 0, 0.5, 0.5), QRectF(0.5, 0.5, 0.25, 0.25) });
        test.settings->setBool(Keys::SETTS_STAMP, true);
        frames.timestamp.set(QStringLiteral("Jan 5, 2010, 2:07:09 PM"));
        frames.frame().setCamera(garden);
        // White, so that the fill stands out wherever it lands.
        frames.frame().swap(TestFrames::solid(320, 240, 0xffffffff));

        QImage delivered;
        // The handle has to be kept until the grab has run; thrown away, it would cancel the
        // request and leave delivered empty.
        const FrameRequest request = frames.source.requestJpeg(FrameSource::Consumer::LiveImage,
            [&](const QByteArray& jpeg) { delivered = TestFrames::decodeJpeg(jpeg); });
        test.scheduler.advance(FrameSource::grabDelay);
        const QImage served = TestFrames::decodeJpeg(*frames.source.currentJpeg());
        const QImage archived = TestFrames::decodeJpeg(frames.source.uploadJpeg());
        // The same checks run on the delivered, served and upload pictures, so a path that skips
        // the masks or swaps the order fails here.
        for (const QImage& picture : { delivered, served, archived }) {
            QCOMPARE(picture.size(), QSize(320, 240));
            // Below the band, the masks' blocks are black, the rest white.
            QVERIFY(solidIn(picture, QRect(8, 32, 144, 80), PrivacyMasks::fillColour, 2));
            // The second mask covers 160 to 240 by 120 to 180; the area checked stays some pixels
            // inside, away from blending at the edges.
            QVERIFY(solidIn(picture, QRect(168, 128, 64, 48), PrivacyMasks::fillColour, 2));
            // Starts 16 pixels right of the first mask and ends above the second, so it must have
            // stayed white.
            QVERIFY(solidIn(picture, QRect(176, 32, 136, 80), 0xffffffff, 2));
            // The stamp is drawn over the mask, not hidden by it: its text shows in the band.
            bool stampOverMask = false;
            // This strip lies wholly inside the first mask. Filled last, it would be black
            // throughout, so a pixel brighter than 100 can only come from text drawn afterwards.
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 150; ++x)
                    stampOverMask = stampOverMask || qGray(picture.pixel(x, y)) > 100;
            }
            QVERIFY(stampOverMask);
        }
    }

    void thePreviewShowsTheMasksFilledAndOutlined()
    {
        TestPlatform test;
        TestFrameSource frames(test);
        const DeviceMoniker garden = camera(QStringLiteral("Garden"));
        storeMasks(test, garden, { QRectF(0.25, 0.25, 0.5, 0.5) });
        frames.frame().setCamera(garden);
        // Handed straight to previewImage and never swapped in: the masks come from the camera set
        // on the current frame, the pixels from this argument.
        const FramePtr frame = TestFrames::solid(320, 240, 0xff3080c0);
        const QImage preview = frames.source.previewImage(frame);
        // The mask covers 80 to 240 by 60 to 180. Its centre is filled, its corner at 80,60 has an
        // outline in a third colour, and 40,40 lies outside.
        QCOMPARE(preview.pixel(160, 120), PrivacyMasks::fillColour);
        QVERIFY(preview.pixel(80, 60) != PrivacyMasks::fillColour && preview.pixel(80, 60) != 0xff3080c0);
        QCOMPARE(preview.pixel(40, 40), 0xff3080c0u);
        // The camera's own pixels stay as they came.
        QCOMPARE(FrameSource::wrap(frame).pixel(160, 120), 0xff3080c0u);
    }

    void aChangeOfTheStoredMasksShowsOnTheNextPicture()
    {
        TestPlatform test;
        TestFrameSource frames(test);
        const DeviceMoniker garden = camera(QStringLiteral("Garden"));
        frames.frame().setCamera(garden);
        frames.frame().swap(TestFrames::solid(320, 240, 0xffffffff));
        // Well inside the mask stored below, which spans 80 to 240 by 60 to 180, so edge blending
        // does not reach it.
        const QRect middle(128, 96, 64, 48);
        // This first call also leaves a finished JPEG of the frame with the source, which the next
        // step must not get back.
        QVERIFY(solidIn(TestFrames::decodeJpeg(*frames.source.currentJpeg()), middle, 0xffffffff, 2));
        storeMasks(test, garden, { QRectF(0.25, 0.25, 0.5, 0.5) });
        // The same frame served again is not the JPEG made before the mask.
        QVERIFY(solidIn(
            TestFrames::decodeJpeg(*frames.source.currentJpeg()), middle, PrivacyMasks::fillColour, 2));
        QVERIFY(
            solidIn(TestFrames::decodeJpeg(frames.source.uploadJpeg()), middle, PrivacyMasks::fillColour, 2));
        // Removing the masks has to show as well, again without a new frame.
        storeMasks(test, garden, {});
        QVERIFY(solidIn(TestFrames::decodeJpeg(*frames.source.currentJpeg()), middle, 0xffffffff, 2));
    }

    void onlyTheChosenCamerasMasksApply()
    {
        TestPlatform test;
        TestFrameSource frames(test);
        storeMasks(test, camera(QStringLiteral("Garden")), { QRectF(0, 0, 1, 1) });
        // Swapped in once for the whole test, so only the change of camera can alter the pictures.
        frames.frame().swap(TestFrames::solid(320, 240, 0xffffffff));
        const QRect middle(128, 96, 64, 48);
        frames.frame().setCamera(camera(QStringLiteral("Porch")));
        QVERIFY(solidIn(TestFrames::decodeJpeg(frames.source.uploadJpeg()), middle, 0xffffffff, 2));
        // With no camera chosen there is no entry to look up, and the picture stays open.
        frames.frame().setCamera(std::nullopt);
        QVERIFY(solidIn(TestFrames::decodeJpeg(frames.source.uploadJpeg()), middle, 0xffffffff, 2));
        // Choosing the camera again brings its masks back from the settings.
        frames.frame().setCamera(camera(QStringLiteral("Garden")));
        QVERIFY(
            solidIn(TestFrames::decodeJpeg(frames.source.uploadJpeg()), middle, PrivacyMasks::fillColour, 2));
    }

    void theCameraListKeepsEachCamerasMasksInItsEntry()
    {
        TestPlatform test;
        const DeviceMoniker garden = camera(QStringLiteral("Garden"));
        const DeviceMoniker porch = camera(QStringLiteral("Porch"));
        {
            // Lives only in this block, so what follows can rely on nothing but the settings it
            // saved.
            CameraData cameras(*test.settings);
            cameras.deviceMonikers = DeviceMonikerList { garden, porch };
            cameras.mydevices = QStringList { "Garden", "Porch" };
            cameras.setMasks(porch, { QRectF(0.5, 0, 0.5, 0.5) });
            QVERIFY(cameras.save());
        }
        const QJsonArray entries
            = QJsonDocument::fromJson(test.settings->data(Keys::SETTS_DEVICE_MONIKERS)).array();
        QCOMPARE(entries.size(), 2);
        // A camera without masks gets no "masks" key, which leaves its entry in the older form.
        QVERIFY(!entries.at(0).toObject().contains(QStringLiteral("masks")));
        QCOMPARE(entries.at(1).toObject().value(QStringLiteral("masks")).toArray().size(), 1);
        // The extra key must not disturb reading the moniker itself.
        QCOMPARE(DeviceMoniker::fromJson(entries.at(1).toObject()), porch);
        // A list rebuilt later in another run keeps them with no word about masks.
        CameraData rebuilt(*test.settings);
        // Only the moniker is set, never the masks: save has to carry them over from the entry
        // already stored for that camera.
        rebuilt.deviceMonikers = DeviceMonikerList { porch };
        QVERIFY(rebuilt.save());
        QCOMPARE(PrivacyMasks::stored(test.settings->data(Keys::SETTS_DEVICE_MONIKERS), porch),
            PrivacyMaskList { QRectF(0.5, 0, 0.5, 0.5) });
        // The monikers read back as before.
        QCOMPARE(*CameraData::decodeMonikers(test.settings->data(Keys::SETTS_DEVICE_MONIKERS)),
            DeviceMonikerList { porch });
    }
};

QTEST_MAIN(TestPrivacyMasks)
#include "tst_PrivacyMasks.moc"
