// The preview on a platform without a screen paints nothing for new frames,
// and a paint of a frame's area leaves the bars beside the picture alone.
#include "ui/PreviewView.h"

#include <QtTest>

namespace {
QImage solid(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}
} // namespace

class TestPreviewView : public QObject {
    Q_OBJECT
private slots:
    void onAPlatformWithoutAScreenFramesPaintNothing()
    {
        PreviewView view;
        view.resize(320, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        const int painted = view.paintCount();
        for (int frame = 0; frame < 5; ++frame)
            view.setImage(solid({ 320, 240 }, QColor(200, 10, 10)));
        QTest::qWait(50);
        QVERIFY(!view.canBeSeen());
        QCOMPARE(view.paintCount(), painted);
        // The picture is kept for when it can be seen, or grabbed.
        QCOMPARE(view.grab().toImage().pixelColor(160, 120), QColor(200, 10, 10));
    }

    void aFramesPaintLeavesTheBarsAlone_data()
    {
        QTest::addColumn<bool>("wholeWidget");
        QTest::addColumn<QColor>("bar");
        QTest::newRow("the picture's area") << false << QColor(Qt::green);
        QTest::newRow("the whole widget") << true << QColor(Qt::black);
    }
    void aFramesPaintLeavesTheBarsAlone()
    {
        QFETCH(bool, wholeWidget);
        QFETCH(QColor, bar);
        PreviewView view;
        view.resize(400, 240);
        view.setImage(solid({ 320, 240 }, QColor(10, 10, 200)));
        QImage target(view.size(), QImage::Format_RGB32);
        target.fill(Qt::green);
        const QRegion painted = wholeWidget ? QRegion(view.rect()) : QRegion(40, 0, 320, 240);
        // The region lands in the target where it lies in the widget.
        view.render(&target, painted.boundingRect().topLeft(), painted, QWidget::DrawChildren);
        QCOMPARE(target.pixelColor(200, 120), QColor(10, 10, 200));
        QCOMPARE(target.pixelColor(10, 120), bar);
        QCOMPARE(target.pixelColor(390, 120), bar);
    }
};

QTEST_MAIN(TestPreviewView)
#include "tst_PreviewView.moc"
