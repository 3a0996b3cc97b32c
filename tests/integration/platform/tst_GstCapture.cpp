/*
 * Runs capture sessions over GStreamer pipelines, fed by the built-in test pattern or by cameras
 * that a fake device provider plugs and unplugs. A device list yields a moniker, opening it yields
 * a camera, and a session takes that camera as input and passes frames to handlers, which count
 * them in atomics that the test polls. Handlers are set before the session starts, and a run is
 * wound up by stopping the session, removing the input and closing the camera. The fake provider
 * is shared by the whole run, so a test that plugs a camera unplugs it again for the tests after
 * it.
 */
#include "FakeGstDeviceProvider.h"
#include "LogCapture.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "capture/CaptureControl.h"
#include "capture/CurrentFrame.h"
#include "platform/Keys.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/GstCaptureDevice.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/capture/PatternClock.h"

#include <QtTest>

#include <atomic>

namespace {
// An upper bound, not a delay: the waiting macros go on as soon as their condition holds, so a
// generous value costs time only when a test fails.
constexpr int waitMs = 15000;

// Tallies frames in atomics, so the handler may run on another thread than the test that reads
// them. The handler keeps a bare pointer to its counter, which therefore has to outlast the
// delivery of frames.
struct FrameCounter {
    std::atomic<int> frames { 0 };
    std::atomic<bool> wellFormed { true };
    CaptureSession::FrameHandler handler()
    {
        return [this](FramePtr frame) {
            // Rows may be padded, so the stride need only reach 320 * 4 = 1280 bytes. Byte 3 is
            // the fourth byte of the first pixel and must be 0xff, that is, opaque. The null
            // checks come before the reads they protect.
            const bool ok = frame && frame->width == 320 && frame->height == 240 && frame->stride >= 320 * 4
                && frame->pixels && frame->pixels[3] == 0xff;
            // The flag is never set back to true, so one bad frame among many still fails the
            // test.
            if (!ok)
                wellFormed = false;
            // Counted last, so a test that has seen three frames also sees the verdict on those
            // three.
            ++frames;
        };
    }
};

// The test pattern as the one stored camera.
CameraData oneCamera(SettingsStore& settings, const DeviceMoniker& camera)
{
    // The lists run in parallel: entry 0 of each describes the same camera, which is why a test
    // can select it as device 0.
    CameraData cameras(settings);
    cameras.mydevices << camera.displayName;
    cameras.deviceStates << QStringLiteral("0");
    cameras.deviceMonikers = DeviceMonikerList { camera };
    return cameras;
}

// Gives the negotiated format as text that can be compared with a literal, or an empty string when
// the pad does not exist or has no caps yet.
QString padCaps(GstElement* element, const char* padName)
{
    // Both GStreamer calls hand the caller a reference of its own, which the handles take over.
    // The current caps are null until the pad has negotiated.
    GstHandle<GstPad> pad(gst_element_get_static_pad(element, padName));
    GstCapsHandle caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
    if (!caps)
        return {};
    // Only the picture's own fields: the rest depends on the plugins' versions.
    GstStructure* structure = gst_caps_get_structure(caps.get(), 0);
    // A fresh structure under the same media type; setting a value copies it, so the caps
    // themselves stay untouched.
    GstStructure* picture = gst_structure_new_empty(gst_structure_get_name(structure));
    // The order here is the order in the resulting text, whatever order the caps had. A field the
    // caps lack is left out.
    for (const char* field : { "format", "width", "height", "framerate" }) {
        if (const GValue* value = gst_structure_get_value(structure, field))
            gst_structure_set_value(picture, field, value);
    }
    GCharHandle text(gst_structure_to_string(picture));
    // This structure was never put into any caps, so it has no other owner and must be freed here.
    // The text is an allocation of its own and stays valid.
    gst_structure_free(picture);
    // Newer GStreamer ends a structure's text with ';'.
    QString result = QString::fromUtf8(text.get());
    if (result.endsWith(QLatin1Char(';')))
        result.chop(1);
    return result;
}

// The caps on the "src" pad of the named element inside `bin`.
QString currentCaps(GstElement* bin, const char* name)
{
    // The lookup also searches bins inside the bin and returns a new reference, hence the handle.
    GstHandle<GstElement> element(gst_bin_get_by_name(GST_BIN(bin), name));
    return element ? padCaps(element.get(), "src") : QString();
}

// Looks at direct children only, so an element inside a nested bin is not found. The pointer
// returned is borrowed: it is good only while the bin keeps the element.
GstElement* elementMadeBy(GstBin* bin, const char* factory)
{
    for (GList* item = GST_BIN_CHILDREN(bin); item; item = item->next) {
        // An element need not come from a factory, so the result can be null.
        GstElementFactory* made = gst_element_get_factory(GST_ELEMENT(item->data));
        if (made && g_strcmp0(GST_OBJECT_NAME(made), factory) == 0)
            return GST_ELEMENT(item->data);
    }
    return nullptr;
}

QStringList namesOf(const DeviceMonikerList& list)
{
    QStringList names;
    for (const auto& moniker : list)
        names << moniker.displayName;
    return names;
}
} // namespace

class TestGstCapture : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> test;

    // Opens `moniker`, runs a session until frames arrive, then stops it.
    void runCamera(GstCaptureDevices& devices, const DeviceMoniker& moniker)
    {
        QString error;
        auto camera = devices.open(moniker, &error);
        // On failure this returns from runCamera() alone; the test that called it runs on. A
        // caller that loops has to ask QTest whether the test has failed.
        QVERIFY2(camera, qPrintable(error));
        auto session = devices.createSession();
        // Frames and previews are separate outputs of the session, so each has its own counter and
        // both must reach three.
        FrameCounter counter, previewed;
        session->setFrameHandler(counter.handler());
        session->setPreviewHandler(previewed.handler());
        QVERIFY2(session->addInput(*camera, &error), qPrintable(error));
        session->startRunning();
        QVERIFY(session->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 3 && previewed.frames >= 3, waitMs);
        QVERIFY(counter.wellFormed);
        session->stopRunning();
        session->removeInput();
        camera->close();
        QVERIFY(!session->isRunning());
    }

private slots:
    void initTestCase() { FakeGstDeviceProvider::registerOnce(); }
    void init() { test = std::make_unique<TestPlatform>(); }

    void theTestPatternIsListedAfterTheRealCameras()
    {
        GstCaptureDevices devices(test->bus, true);
        GstDevice* plugged = FakeGstDeviceProvider::plug(QStringLiteral("Desk Cam"), QStringLiteral("SN-1"));
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        QTRY_VERIFY_WITH_TIMEOUT(
            namesOf(devices.inputDevices(video)).contains(QStringLiteral("Desk Cam")), waitMs);
        const DeviceMonikerList list = devices.inputDevices(video);
        QCOMPARE(list.back(), GstCaptureDevices::testPattern());
        QCOMPARE(list.back().displayName, QStringLiteral("Test Pattern"));
        FakeGstDeviceProvider::unplug(plugged);

        // The same bus and the same provider, but now without the pattern: the flag alone decides
        // whether it is listed.
        GstCaptureDevices withoutPattern(test->bus, false);
        QVERIFY(!withoutPattern.inputDevices(video).contains(GstCaptureDevices::testPattern()));
    }

    void theTestPatternDeliversFramesAndReopens()
    {
        GstCaptureDevices devices(test->bus, true);
        runCamera(devices, GstCaptureDevices::testPattern());
        // The second run opens the same moniker on the same device list, so it fails if the first
        // close left the pattern in use.
        runCamera(devices, GstCaptureDevices::testPattern());
    }

    // The pattern shows the time of day in its top right corner: white text,
    // which no bar of the pattern is once shaded.
    void theTestPatternShowsTheTimeOfDay()
    {
        GstCaptureDevices devices(test->bus, true);
        QString error;
        auto camera = devices.open(GstCaptureDevices::testPattern(), &error);
        QVERIFY2(camera, qPrintable(error));
        auto session = devices.createSession();
        std::atomic<int> withClock { 0 };
        session->setFrameHandler([&withClock](FramePtr frame) {
            // The column arithmetic below assumes a picture 320 pixels wide, so any other frame is
            // left uncounted.
            if (!frame || frame->width != 320 || frame->height < 60)
                return;
            int white = 0;
            // The area searched is 25 rows by 90 columns, 2250 pixels, and ends the clock's margin
            // short of the right edge.
            for (int y = PatternClock::margin; y < PatternClock::margin + 25; ++y) {
                const unsigned char* row = frame->pixels + std::size_t(y) * frame->stride;
                for (int x = 320 - PatternClock::margin - 90; x < 320 - PatternClock::margin; ++x)
                    white += row[x * 4] > 200 && row[x * 4 + 1] > 200 && row[x * 4 + 2] > 200 ? 1 : 0;
            }
            // More than 20 of the 2250 pixels must be bright in all three colours, so a few stray
            // pixels do not pass for a clock.
            if (white > 20)
                ++withClock;
        });
        QVERIFY(session->addInput(*camera, &error));
        session->startRunning();
        QTRY_VERIFY_WITH_TIMEOUT(withClock >= 3, waitMs);
        session->stopRunning();
        session->removeInput();
        camera->close();
    }

    void aPluggedCameraOpensThroughItsDeviceElement()
    {
        GstCaptureDevices devices(test->bus, false);
        GstDevice* plugged = FakeGstDeviceProvider::plug(QStringLiteral("USB Cam"), QStringLiteral("SN-USB"));
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        // Plugging is noticed asynchronously, so the list is polled. Exactly one entry can be
        // expected because the pattern is off and earlier tests have unplugged their cameras.
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputDevices(video).size() == 1, waitMs);
        const DeviceMoniker moniker = devices.inputDevices(video).front();
        QCOMPARE(moniker.stableId, QStringLiteral("SN-USB"));
        runCamera(devices, moniker);
        FakeGstDeviceProvider::unplug(plugged);
    }

    // A busy machine too: a decoder in a raw camera's way now and then left
    // the pipeline waiting for a preroll for good.
    void aRawCameraDeliversAtEveryStart()
    {
        GstCaptureDevices devices(test->bus, false);
        GstDevice* plugged = FakeGstDeviceProvider::plug(QStringLiteral("Raw Cam"), QStringLiteral("SN-RAW"));
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputDevices(video).size() == 1, waitMs);
        const DeviceMoniker moniker = devices.inputDevices(video).front();
        // The loop stops at the first failure; otherwise 40 starts that each wait out 15 s would
        // take ten minutes.
        for (int start = 0; start < 40 && !QTest::currentTestFailed(); ++start)
            runCamera(devices, moniker);
        FakeGstDeviceProvider::unplug(plugged);
    }

    // Every open makes a new camera element (and decoder, where one is needed): once the session
    // has let go of it and the camera is closed, it is freed. (It leaked some
    // 50 kB at every replug.)
    void aClosedCameraIsFreed_data()
    {
        // The test body runs once for each row, so both orders of letting go are tried on a new
        // camera.
        QTest::addColumn<bool>("sessionGoesFirst");
        QTest::newRow("input removed, then closed") << false;
        QTest::newRow("session destroyed, then closed") << true;
    }
    void aClosedCameraIsFreed()
    {
        QFETCH(bool, sessionGoesFirst);
        GstCaptureDevices devices(test->bus, false);
        GstDevice* plugged
            = FakeGstDeviceProvider::plug(QStringLiteral("USB Cam"), QStringLiteral("SN-FREE"));
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputDevices(video).size() == 1, waitMs);
        QString error;
        auto camera = devices.open(devices.inputDevices(video).front(), &error);
        QVERIFY2(camera, qPrintable(error));
        // A plain pointer without a reference, so the test itself does not keep the element alive.
        gpointer element = static_cast<GstCaptureDevice&>(*camera).element();
        // GLib sets the variable to null when the element goes, which is how the test learns of it
        // without touching freed memory.
        g_object_add_weak_pointer(G_OBJECT(element), &element);
        auto session = devices.createSession();
        FrameCounter counter;
        session->setFrameHandler(counter.handler());
        QVERIFY2(session->addInput(*camera, &error), qPrintable(error));
        session->startRunning();
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 2, waitMs);
        if (sessionGoesFirst) {
            session.reset();
        } else {
            session->removeInput();
        }
        // Destroyed without a call to close(), so the destructor too has to give up its hold on
        // the element.
        camera.reset();
        // Read at once, without waiting: the element must be gone by the time the camera's
        // destructor returns.
        const bool freed = element == nullptr;
        // If the element lives on, GLib still holds the address of this local variable and would
        // write to it later. It has to be withdrawn before the check below, which returns on
        // failure.
        if (!freed)
            g_object_remove_weak_pointer(G_OBJECT(element), &element);
        QVERIFY(freed);
        FakeGstDeviceProvider::unplug(plugged);
    }

    void anUnpluggedCameraStopsTheSessionAndTellsWhyOnTheMainThread()
    {
        GstCaptureDevices devices(test->bus, false);
        GstDevice* plugged
            = FakeGstDeviceProvider::plug(QStringLiteral("USB Cam"), QStringLiteral("SN-PULL"));
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputDevices(video).size() == 1, waitMs);
        QString error;
        auto camera = devices.open(devices.inputDevices(video).front(), &error);
        QVERIFY2(camera, qPrintable(error));
        auto session = devices.createSession();
        FrameCounter counter;
        session->setFrameHandler(counter.handler());
        QStringList failures;
        session->setFailureHandler([&](const QString& reason) {
            // A failed check here leaves only the lambda. The reason is then not recorded, and the
            // comparison further down fails as well.
            QCOMPARE(QThread::currentThread(), qApp->thread());
            // The session has to be stopped already when the handler is told, not some time
            // afterwards.
            QVERIFY(!session->isRunning());
            failures << reason;
        });
        QVERIFY(session->addInput(*camera, &error));
        session->startRunning();
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 2, waitMs);

        FakeGstDeviceProvider::unplug(plugged);
        // The whole list is compared, so a failure reported twice by then does not pass.
        QTRY_COMPARE_WITH_TIMEOUT(
            failures, QStringList { QStringLiteral("Could not read from resource.") }, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputDevices(video).isEmpty(), waitMs);
        // With the session stopped by the failure, the count must stand still over the next 100
        // ms.
        const int delivered = counter.frames;
        QTest::qWait(100);
        QCOMPARE(counter.frames.load(), delivered);
        // No stopRunning() comes first: the session has stopped itself, and the input must still
        // come off in the usual way.
        session->removeInput();
        camera->close();
    }

    void aCameraIsAskedForItsSmallestRawModeAndScaledBeforeItIsConverted()
    {
        GstCaptureDevices devices(test->bus, false);
        // Four modes are on offer, the large raw one first. The one expected is YUY2 at 640 x 480
        // and, from its two rates, 30 rather than 60 frames a second.
        GstDevice* plugged
            = FakeGstDeviceProvider::plug(QStringLiteral("HD Cam"), QStringLiteral("SN-HD"), false,
                "video/x-raw, format=YUY2, width=1280, height=720, framerate=30/1; "
                "video/x-raw, format=YUY2, width=640, height=480, framerate={ 60/1, 30/1 }; "
                "image/jpeg, width=1280, height=720, framerate=30/1; image/jpeg, width=640, height=480, "
                "framerate=30/1");
        const QString video = QString::fromLatin1(CaptureDevices::videoKind);
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputDevices(video).size() == 1, waitMs);
        QString error;
        auto camera = devices.open(devices.inputDevices(video).front(), &error);
        QVERIFY2(camera, qPrintable(error));
        auto session = devices.createSession();
        FrameCounter counter;
        session->setFrameHandler(counter.handler());
        QVERIFY(session->addInput(*camera, &error));
        session->startRunning();
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 3, waitMs);
        QVERIFY(counter.wellFormed);

        // The caps are read while the session runs, as pads that are shut down lose them.
        GstElement* bin = static_cast<GstCaptureDevice*>(camera.get())->element();
        QCOMPARE(currentCaps(bin, "source"),
            QStringLiteral("video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, "
                           "framerate=(fraction)30/1"));
        // The pipeline's scaler takes the camera's picture as it comes and
        // passes it on, still YUY2, at 320 x 240 for the conversion.
        GstHandle<GstObject> pipeline(gst_element_get_parent(bin));
        // Found among the pipeline's direct children, so a scaler inside the camera's own bin
        // would not count.
        GstElement* scaler = elementMadeBy(GST_BIN(pipeline.get()), "videoscale");
        QVERIFY(scaler);
        QVERIFY(padCaps(scaler, "sink")
                    .startsWith("video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480"));
        // From 640 x 480 to 320 x 240 leaves 76800 of 307200 pixels, so the conversion has a
        // quarter of the work.
        QVERIFY(padCaps(scaler, "src")
                    .startsWith("video/x-raw, format=(string)YUY2, width=(int)320, height=(int)240"));
        session->stopRunning();
        session->removeInput();
        camera->close();
        FakeGstDeviceProvider::unplug(plugged);
    }

    void anAbsentCameraFailsWithADescription()
    {
        GstCaptureDevices devices(test->bus, false);
        QString error;
        // The pattern has a valid moniker, but this list was made without it, so opening it fails
        // like any absent camera.
        QVERIFY(!devices.open(GstCaptureDevices::testPattern(), &error));
        QCOMPARE(error, QStringLiteral("The camera “Test Pattern” is not connected."));
        QVERIFY(!devices.open(DeviceMoniker { "video", "gone", "Old Cam" }, &error));
        QCOMPARE(error, QStringLiteral("The camera “Old Cam” is not connected."));
    }

    void hotPlugIsPostedOnTheMainThread()
    {
        GstCaptureDevices devices(test->bus, false);
        QList<QPair<QString, DeviceMoniker>> events;
        // The observers hold references to the local list of events, so they must be removed
        // before this test returns.
        test->bus.addObserver(
            this, Keys::CAPTURE_DEVICE_CONNECTED,
            [&](const Notification& n) {
                QCOMPARE(QThread::currentThread(), qApp->thread());
                events.append({ n.name, n.object.value<DeviceMoniker>() });
            },
            static_cast<const CaptureDevices*>(&devices));
        test->bus.addObserver(
            this, Keys::CAPTURE_DEVICE_DISCONNECTED,
            [&](const Notification& n) {
                events.append({ n.name, n.object.value<DeviceMoniker>() });
            },
            static_cast<const CaptureDevices*>(&devices));

        // With the last argument true the camera turns up under the kind "muxed" and not under
        // "video", as checked below.
        GstDevice* dv = FakeGstDeviceProvider::plug(QStringLiteral("DV Cam"), QStringLiteral("SN-DV"), true);
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, waitMs);
        QCOMPARE(events.front().first, QString::fromLatin1(Keys::CAPTURE_DEVICE_CONNECTED));
        QCOMPARE(events.front().second.kind, QStringLiteral("muxed"));
        QCOMPARE(
            namesOf(devices.inputDevices(QStringLiteral("muxed"))), QStringList { QStringLiteral("DV Cam") });
        QVERIFY(devices.inputDevices(QStringLiteral("video")).isEmpty());

        FakeGstDeviceProvider::unplug(dv);
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, waitMs);
        QCOMPARE(events.back().first, QString::fromLatin1(Keys::CAPTURE_DEVICE_DISCONNECTED));
        QVERIFY(devices.inputDevices(QStringLiteral("muxed")).isEmpty());
        // The bus lives on until the next init(), longer than the list the observers write to.
        test->bus.removeObserver(this);
    }

    void theControlKeepsTheLatestFrameOfTheTestPattern()
    {
        GstCaptureDevices devices(test->bus, true);
        CameraData cameras = oneCamera(*test->settings, GstCaptureDevices::testPattern());
        CurrentFrame current;
        CaptureControl control(
            CaptureControl::Links { cameras, nullptr, {} }, test->platform(), devices, current);
        control.setSelectedDevice(0);
        QVERIFY(control.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(current.take() != nullptr, waitMs);
        // Taking a frame does not use it up: the same one can be taken again until a newer one
        // replaces it. The checks after the stop rely on that.
        const FramePtr first = current.take();
        QTRY_VERIFY_WITH_TIMEOUT(current.take() != first, waitMs);

        // Selecting no device stops the session, yet the last frame must remain available.
        control.setSelectedVideoDevice(std::nullopt);
        QVERIFY(!control.isRunning());
        const FramePtr last = current.take();
        QVERIFY(last);
        QTest::qWait(100);
        QCOMPARE(current.take(), last);

        // Selecting the same device again must bring new frames, not just the one that was kept.
        control.setSelectedDevice(0);
        QTRY_VERIFY_WITH_TIMEOUT(current.take() != last, waitMs);
        QVERIFY(test->alerts.shown.empty());
    }
};

QTEST_MAIN(TestGstCapture)
#include "tst_GstCapture.moc"
