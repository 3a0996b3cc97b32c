#include "FakeCapture.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "capture/CaptureControl.h"
#include "capture/CurrentFrame.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Frame memory that is never freed during the test, so a frame used after
// its release shows up as a set flag instead of undefined behaviour.
struct Slot {
    // Atomic because the deleter runs on whichever thread drops the last reference, while grabbers
    // may be reading the flag.
    std::atomic<bool> released { false };
    uint8_t pixels[16] {};
};

} // namespace

class TestCurrentFrame : public QObject {
    Q_OBJECT
private slots:
    // The streaming thread swaps frames in through the frame handler while
    // grabbers take references: a grabber only ever holds a live frame.
    void grabbingWhileFramesArriveNeverYieldsAReleasedFrame()
    {
        constexpr int frameCount = 200000;
        constexpr int grabberCount = 3;
        // Declared first: the last frame still points into it when the rest goes.
        std::vector<Slot> frameSlots(frameCount);
        TestPlatform test;
        FakeCaptureDevices devices;
        CameraData noCameras(*test.settings);
        CurrentFrame current;
        CaptureControl control(
            CaptureControl::Links { noCameras, nullptr, {} }, test.platform(), devices, current);

        std::atomic<bool> done { false };
        std::atomic<int> failures { 0 };
        std::atomic<long> grabs { 0 };
        std::vector<std::thread> grabbers;
        for (int g = 0; g < grabberCount; ++g) {
            grabbers.emplace_back([&] {
                while (!done.load()) {
                    const FramePtr frame = current.take();
                    if (!frame)
                        continue;
                    const auto* slot = static_cast<const Slot*>(frame->storage.get());
                    const uint8_t mark = frame->pixels[0];
                    for (uint8_t byte : slot->pixels) {
                        if (byte != mark)
                            ++failures;
                    }
                    if (slot->released.load())
                        ++failures;
                    ++grabs;
                }
            });
        }
        std::thread streaming([&] {
            for (int i = 0; i < frameCount; ++i) {
                Slot* slot = &frameSlots[i];
                std::fill(std::begin(slot->pixels), std::end(slot->pixels), static_cast<uint8_t>(i));
                auto frame = std::make_shared<Frame>();
                frame->width = 4;
                frame->height = 1;
                frame->stride = 16;
                frame->pixels = slot->pixels;
                frame->storage = std::shared_ptr<Slot>(slot, [](Slot* s) { s->released = true; });
                control.captureOutput(std::move(frame));
            }
        });
        streaming.join();
        done = true;
        for (auto& grabber : grabbers)
            grabber.join();

        QCOMPARE(failures.load(), 0);
        QVERIFY(grabs.load() > 0);
        // Every frame but the current one has been released.
        int released = 0;
        for (const auto& slot : frameSlots)
            released += slot.released.load() ? 1 : 0;
        QCOMPARE(released, frameCount - 1);
        QVERIFY(!frameSlots.back().released.load());
    }

    void aGrabbedFrameOutlivesItsReplacement()
    {
        CurrentFrame current;
        auto first = std::make_shared<Frame>();
        current.swap(first);
        const FramePtr grabbed = current.take();
        current.swap(std::make_shared<Frame>());
        first.reset();
        // The holder has moved on and first is reset, so grabbed is the sole owner left.
        QCOMPARE(grabbed.use_count(), 1L);
        QVERIFY(current.take() != grabbed);
    }
};

QTEST_GUILESS_MAIN(TestCurrentFrame)
#include "tst_CurrentFrame.moc"
