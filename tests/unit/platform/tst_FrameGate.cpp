// The frame gate: which of the camera's frames pass, by their time stamps.
#include "platform/capture/FrameGate.h"

#include <QtTest>

#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;

// Lets QVariant hold a list of frame numbers, which the expected column and its QFETCH need.
Q_DECLARE_METATYPE(std::vector<int>)

class TestFrameGate : public QObject {
    Q_OBJECT

    // The frames (by number, from 0) that pass out of `count` taken every
    // `interval`, the gate told `reported` as the camera's interval.
    static std::vector<int> passed(FrameGate& gate, int count, nanoseconds interval, nanoseconds reported)
    {
        // Frame n carries the time stamp n times the interval, so the first is at 0 and the gate
        // sees an even, rising series.
        std::vector<int> numbers;
        for (int frame = 0; frame < count; ++frame) {
            if (gate.pass(interval * frame, reported))
                numbers.push_back(frame);
        }
        return numbers;
    }

private slots:
    void pacedFramesAreNeverOlderThanTheGap_data()
    {
        // The expected numbers follow one rule: a frame passes once the next one would come later
        // than the gap after the last that passed.
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<qint64>("intervalUs");
        QTest::addColumn<bool>("intervalKnown");
        QTest::addColumn<std::vector<int>>("expected");
        QTest::newRow("not paced: every frame")
            << 0 << qint64(33333) << true << std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        // Frame 5 is at 166.665 ms and the next one, at 199.998 ms, is still within 200 ms, so 5
        // waits. After frame 6 the next would be at 233.331 ms, so 6 passes.
        QTest::newRow("30 a second, 200 ms") << 200 << qint64(33333) << true << std::vector<int> { 0, 6, 12 };
        QTest::newRow("25 a second, 200 ms") << 200 << qint64(40000) << true << std::vector<int> { 0, 5, 10 };
        // Thirteen frames span only 400 ms, so nothing after the first can pass.
        QTest::newRow("30 a second, a second") << 1000 << qint64(33333) << true << std::vector<int> { 0 };
        QTest::newRow("4 a second, 200 ms: all")
            << 200 << qint64(250000) << true << std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        // Without the interval the gap itself is waited for.
        QTest::newRow("interval unknown")
            << 200 << qint64(50000) << false << std::vector<int> { 0, 4, 8, 12 };
    }
    void pacedFramesAreNeverOlderThanTheGap()
    {
        QFETCH(int, gapMs);
        QFETCH(qint64, intervalUs);
        QFETCH(bool, intervalKnown);
        QFETCH(std::vector<int>, expected);
        FrameGate gate;
        gate.setPacing(milliseconds(gapMs));
        const nanoseconds interval = microseconds(intervalUs);
        // An interval of 0 ns tells the gate that the camera's interval is not known.
        QCOMPARE(passed(gate, 13, interval, intervalKnown ? interval : 0ns), expected);
    }

    void everyFrameAgainOnceThePacingIsLifted()
    {
        FrameGate gate;
        gate.setPacing(200ms);
        QVERIFY(gate.pass(0ms, 33ms));
        QVERIFY(!gate.pass(33ms, 33ms));
        // A gap of zero lifts the pacing: the frames at 66 and 99 ms both pass, though 33 ms
        // apart.
        gate.setPacing(0ms);
        QVERIFY(gate.pass(66ms, 33ms));
        QVERIFY(gate.pass(99ms, 33ms));
        // Paced again, it counts from the last frame that passed.
        gate.setPacing(200ms);
        QVERIFY(!gate.pass(132ms, 33ms));
        // 168 ms after the frame at 99 ms. The next would come at about 300 ms, 201 ms after it
        // and so too late.
        QVERIFY(gate.pass(267ms, 33ms));
    }

    void aNewRunOrTimeStampsGoingBackPassAtOnce()
    {
        FrameGate gate;
        gate.setPacing(1000ms);
        QVERIFY(gate.pass(5s, 33ms));
        QVERIFY(!gate.pass(5033ms, 33ms));
        // The stamp falls from 5 s to 0. The gate passes it and counts from there, so 33 ms is
        // refused again.
        QVERIFY(gate.pass(0ms, 33ms));
        QVERIFY(!gate.pass(33ms, 33ms));
        gate.restart();
        QVERIFY(gate.pass(66ms, 33ms));
    }
};

QTEST_GUILESS_MAIN(TestFrameGate)
#include "tst_FrameGate.moc"
