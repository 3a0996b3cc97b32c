// ctest-wrapper: @CMAKE_CURRENT_SOURCE_DIR@/integration/app/with-display
// The preview on a real (virtual) screen: frames are painted while it can be
// seen, many frames at once make one paint, and a hidden or minimised window
// paints nothing until it is shown again (without a window manager, as here,
// a minimised window stays mapped: only the preview's own check stops it),
// and then shows the latest picture at once.
#include "ui/PreviewView.h"

#include <QScreen>
#include <QtTest>

namespace {
QImage solid(QColor colour)
{
    QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}
} // namespace

class TestPreviewViewOnScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<PreviewView> view;

    // The middle of the preview as the screen shows it.
    QColor onScreen() const
    {
        const QImage shown = view->screen()->grabWindow(view->winId()).toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    }

    // Waits for paints to settle; the count of them.
    int settledPaints()
    {
        QTest::qWait(100);
        return view->paintCount();
    }

private slots:
    void init()
    {
        view = std::make_unique<PreviewView>();
        view->resize(320, 240);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanup() { view.reset(); }

    void framesArePaintedWhileTheyCanBeSeen()
    {
        QVERIFY(view->canBeSeen());
        const int before = settledPaints();
        view->setImage(solid(Qt::red));
        QTRY_VERIFY(view->paintCount() > before);
        const int afterOne = settledPaints();
        for (int frame = 0; frame < 10; ++frame)
            view->setImage(solid(Qt::blue));
        QTRY_VERIFY(view->paintCount() > afterOne);
        QVERIFY(settledPaints() <= afterOne + 2);
    }

    void aHiddenOrMinimisedPreviewPaintsNothing_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }
    void aHiddenOrMinimisedPreviewPaintsNothing()
    {
        QFETCH(bool, minimise);
        minimise ? view->showMinimized() : view->hide();
        QTRY_VERIFY(!view->canBeSeen());
        const int before = settledPaints();
        for (int frame = 0; frame < 10; ++frame) {
            view->setImage(solid(Qt::red));
            QTest::qWait(5);
        }
        QCOMPARE(settledPaints(), before);
        // Seen again, the next frame is painted.
        view->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->canBeSeen());
        view->setImage(solid(Qt::blue));
        QTRY_VERIFY(view->paintCount() > before);
    }

    // Where the picture fits it is shown at its own size, unscaled, with
    // black bars around; where it does not, it is shrunk to fit.
    void thePictureIsShownAtItsOwnSizeWhereItFits_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<int>("shownWidth");
        QTest::newRow("larger view") << QSize(480, 400) << 320;
        QTest::newRow("smaller view") << QSize(240, 180) << 240;
    }
    void thePictureIsShownAtItsOwnSizeWhereItFits()
    {
        QFETCH(QSize, viewSize);
        QFETCH(int, shownWidth);
        view->resize(viewSize);
        view->setImage(solid(Qt::red));
        const auto rowOnScreen = [this] {
            const QImage shown = view->screen()->grabWindow(view->winId()).toImage();
            int red = 0;
            for (int x = 0; x < shown.width(); ++x)
                red += shown.pixelColor(x, shown.height() / 2) == QColor(Qt::red) ? 1 : 0;
            return red;
        };
        QTRY_COMPARE(rowOnScreen(), shownWidth);
    }

    // What the camera delivers follows it: told once each way.
    void itTellsWhenItStartsAndStopsBeingSeen_data() { aHiddenOrMinimisedPreviewPaintsNothing_data(); }
    void itTellsWhenItStartsAndStopsBeingSeen()
    {
        QFETCH(bool, minimise);
        QSignalSpy told(view.get(), &PreviewView::seenChanged);
        minimise ? view->showMinimized() : view->hide();
        QTRY_COMPARE(told.count(), 1);
        QCOMPARE(told.at(0).at(0).toBool(), false);
        view->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_COMPARE(told.count(), 2);
        QCOMPARE(told.at(1).at(0).toBool(), true);
        settledPaints();
        QCOMPARE(told.count(), 2);
    }

    // The last frame may be the last for a while (the camera's unavailable
    // picture): a preview seen again shows it without waiting for another.
    void seenAgainItShowsTheLatestPicture_data() { aHiddenOrMinimisedPreviewPaintsNothing_data(); }
    void seenAgainItShowsTheLatestPicture()
    {
        QFETCH(bool, minimise);
        view->setImage(solid(Qt::blue));
        QTRY_COMPARE(onScreen(), QColor(Qt::blue));
        minimise ? view->showMinimized() : view->hide();
        QTRY_VERIFY(!view->canBeSeen());
        view->setImage(solid(Qt::red));
        settledPaints();
        view->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_COMPARE(onScreen(), QColor(Qt::red));
    }
};

QTEST_MAIN(TestPreviewViewOnScreen)
#include "tst_PreviewViewOnScreen.moc"
