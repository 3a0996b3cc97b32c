// A paced capture session over real GStreamer pipelines: the camera's frames
// not wanted are dropped where its source hands them over, before scaling and
// conversion, and every frame goes on again once the pacing is lifted. The
// test pattern draws only the frames wanted. Counts are of frames, compared
// by the cameras' own time stamps, never by the time the test waits.
#include "FakeGstDeviceProvider.h"
#include "TestPlatform.h"

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/GstCaptureDevice.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/capture/GstHandles.h"

#include <QtTest>

#include <atomic>

using namespace std::chrono_literals;

namespace {
constexpr int waitMs = 15000;

GstPadProbeReturn countBuffer(GstPad*, GstPadProbeInfo*, gpointer counter)
{
    ++*static_cast<std::atomic<int>*>(counter);
    return GST_PAD_PROBE_OK;
}

// Counts the buffers that leave `element`'s pad `padName`.
void countAt(GstElement* element, const char* padName, std::atomic<int>& counter)
{
    GstHandle<GstPad> pad(gst_element_get_static_pad(element, padName));
    QVERIFY(pad);
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, countBuffer, &counter, nullptr);
}

// The first element `factory` made, anywhere inside `bin`.
GstElement* findMadeBy(GstBin* bin, const char* factory)
{
    for (GList* item = GST_BIN_CHILDREN(bin); item; item = item->next) {
        auto* element = GST_ELEMENT(item->data);
        GstElementFactory* made = gst_element_get_factory(element);
        if (made && g_strcmp0(GST_OBJECT_NAME(made), factory) == 0)
            return element;
        if (GST_IS_BIN(element)) {
            if (GstElement* inner = findMadeBy(GST_BIN(element), factory))
                return inner;
        }
    }
    return nullptr;
}
} // namespace

class TestGstFramePacing : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> test;

private slots:
    void initTestCase() { FakeGstDeviceProvider::registerOnce(); }
    void init() { test = std::make_unique<TestPlatform>(); }

    void unwantedFramesAreDroppedBeforeTheScalerAndAllGoOnWhenSeen()
    {
        GstCaptureDevices devices(test->bus, false);
        GstDevice* plugged = FakeGstDeviceProvider::plug(QStringLiteral("Desk Cam"), QStringLiteral("SN-P"),
            false, "video/x-raw, format=YUY2, width=640, height=480, framerate=30/1");
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputDevices(video).size() == 1, waitMs);
        QString error;
        auto camera = devices.open(devices.inputDevices(video).front(), &error);
        QVERIFY2(camera, qPrintable(error));
        GstElement* bin = static_cast<GstCaptureDevice*>(camera.get())->element();
        std::atomic<int> made { 0 }, scaled { 0 }, delivered { 0 };
        // Before the session's own probe: every frame the camera makes.
        countAt(findMadeBy(GST_BIN(bin), "videotestsrc"), "src", made);
        auto session = devices.createSession();
        session->setFrameHandler([&](FramePtr) { ++delivered; });
        session->setFramePacing(1000ms);
        QVERIFY2(session->addInput(*camera, &error), qPrintable(error));
        GstHandle<GstObject> pipeline(gst_element_get_parent(bin));
        countAt(findMadeBy(GST_BIN(pipeline.get()), "videoscale"), "sink", scaled);

        session->startRunning();
        QTRY_VERIFY_WITH_TIMEOUT(made >= 61, waitMs);
        // A frame a second of the camera's 30, counted by its time stamps:
        // the first, then every 30th.
        session->setFramePacing(0ms);
        const int madePaced = made, scaledPaced = scaled;
        QTRY_VERIFY_WITH_TIMEOUT(made >= madePaced + 30, waitMs);
        session->stopRunning();
        QVERIFY(scaledPaced <= (madePaced - 1) / 30 + 1);
        QVERIFY(scaledPaced >= (madePaced - 1) / 30);
        // Lifted, every frame goes on (but the one that may have been on its
        // way through the gate as the pacing changed).
        QVERIFY(scaled - scaledPaced >= made - madePaced - 1);
        QCOMPARE(delivered.load(), scaled.load());

        session->removeInput();
        camera->close();
        FakeGstDeviceProvider::unplug(plugged);
    }

    void theTestPatternDrawsOnlyTheFramesWanted()
    {
        GstCaptureDevices devices(test->bus, true);
        QString error;
        auto camera = devices.open(GstCaptureDevices::testPattern(), &error);
        QVERIFY2(camera, qPrintable(error));
        auto session = devices.createSession();
        std::atomic<long long> interval { 0 };
        session->setFrameHandler([&](FramePtr frame) { interval = frame->interval.count(); });
        session->setFramePacing(1000ms);
        QVERIFY2(session->addInput(*camera, &error), qPrintable(error));
        session->startRunning();
        // The pattern itself runs at one frame a second...
        QTRY_COMPARE_WITH_TIMEOUT(interval.load(), std::chrono::nanoseconds(1s).count(), waitMs);
        session->setFramePacing(200ms);
        QTRY_COMPARE_WITH_TIMEOUT(interval.load(), std::chrono::nanoseconds(200ms).count(), waitMs);
        // ...and at its full rate when every frame is wanted.
        session->setFramePacing(0ms);
        QTRY_COMPARE_WITH_TIMEOUT(interval.load(), std::chrono::nanoseconds(1s).count() / 30, waitMs);
        session->stopRunning();
        session->removeInput();
        camera->close();
    }
};

QTEST_GUILESS_MAIN(TestGstFramePacing)
#include "tst_GstFramePacing.moc"
