// What the station tells the camera it needs: every frame while the preview
// is seen, the grabs' pace while pictures are asked for, one a second else.
#include "ManualScheduler.h"

#include "capture/FramePacing.h"
#include "capture/FrameSource.h"

#include <QtTest>

#include <vector>

using namespace std::chrono_literals;

class TestFramePacing : public QObject {
    Q_OBJECT

    ManualScheduler scheduler;
    std::vector<std::chrono::milliseconds> told;
    std::unique_ptr<FramePacing> pacing;

private slots:
    void init()
    {
        told.clear();
        pacing = std::make_unique<FramePacing>(
            scheduler, [this](std::chrono::milliseconds gap) { told.push_back(gap); });
    }

    void unseenAndUnaskedItWantsAFrameASecond()
    {
        QCOMPARE(told, (std::vector<std::chrono::milliseconds> { FramePacing::unaskedGap }));
        scheduler.advance(1min);
        QCOMPARE(told.size(), std::size_t(1));
    }

    void seenItWantsEveryFrameWhateverIsAsked()
    {
        pacing->setPreviewSeen(true);
        QCOMPARE(pacing->gap(), 0ms);
        pacing->pictureWanted(FrameSource::grabDelay);
        scheduler.advance(10s);
        QCOMPARE(pacing->gap(), 0ms);
        pacing->setPreviewSeen(false);
        QCOMPARE(pacing->gap(), FramePacing::unaskedGap);
        QCOMPARE(told,
            (std::vector<std::chrono::milliseconds> {
                FramePacing::unaskedGap, 0ms, FramePacing::unaskedGap }));
    }

    void asksKeepItAtTheGrabsPaceUntilTheyStop()
    {
        pacing->pictureWanted(FrameSource::grabDelay);
        QCOMPARE(pacing->gap(), std::chrono::milliseconds(FrameSource::grabDelay));
        // The live loop asks five times a second.
        for (int ask = 0; ask < 50; ++ask) {
            scheduler.advance(200ms);
            pacing->pictureWanted(FrameSource::grabDelay);
        }
        QCOMPARE(pacing->gap(), std::chrono::milliseconds(FrameSource::grabDelay));
        scheduler.advance(FramePacing::demandLinger - 1ms);
        QCOMPARE(pacing->gap(), std::chrono::milliseconds(FrameSource::grabDelay));
        scheduler.advance(1ms);
        QCOMPARE(pacing->gap(), FramePacing::unaskedGap);
        QCOMPARE(told.size(), std::size_t(3));
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    // The stream at ten pictures a second beside the live loop: the camera
    // keeps the stream's pace while it watches, then falls back to the grabs'.
    void aFasterAskHoldsWhileItComes()
    {
        for (int ask = 0; ask < 30; ++ask) {
            pacing->pictureWanted(FrameSource::grabDelay);
            pacing->pictureWanted(100ms);
            scheduler.advance(100ms);
        }
        QCOMPARE(pacing->gap(), 100ms);
        for (int ask = 0; ask < 20; ++ask) {
            pacing->pictureWanted(FrameSource::grabDelay);
            scheduler.advance(200ms);
        }
        QCOMPARE(pacing->gap(), std::chrono::milliseconds(FrameSource::grabDelay));
        scheduler.advance(FramePacing::demandLinger);
        QCOMPARE(pacing->gap(), FramePacing::unaskedGap);
    }
};

QTEST_GUILESS_MAIN(TestFramePacing)
#include "tst_FramePacing.moc"
