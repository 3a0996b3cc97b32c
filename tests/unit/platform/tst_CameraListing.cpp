// One camera list from every device provider: a camera reached both directly
// (V4L2) and through PipeWire has the same stable id either way, is listed
// once and opened through PipeWire, and its hot-plug events say when the way
// it is opened comes and goes.
#include "platform/capture/CameraIdentity.h"
#include "platform/capture/CameraListing.h"
#include "platform/capture/CaptureDevices.h"

#include <QtTest>

#include <deque>

namespace {
using Properties = CameraIdentity::Properties;

// Reads space-separated key=value pairs. Each pair is cut at its first equals sign, so a value may
// contain further ones but no spaces.
Properties properties(const QString& text)
{
    Properties result;
    for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int equals = pair.indexOf(QLatin1Char('='));
        result.insert(pair.left(equals), pair.mid(equals + 1));
    }
    return result;
}

// What the fake udev knows, for the device path it is asked about.
Properties udevFacts;
// This and the facts above are shared by the tests and outlive each of them, so a test sets or
// clears what it relies on before asking for an id.
QString udevAskedFor;
Properties fakeUdev(const QString& devicePath)
{
    udevAskedFor = devicePath;
    return udevFacts;
}

// Takes the same two steps for either route: udev's facts are added to the device's own
// properties, then the id is chosen from the result. The name passed last is what an id falls back
// on when nothing else is known.
QString idOf(const QString& text)
{
    return CameraIdentity::stableId(
        CameraIdentity::withUdevFacts(properties(text), &fakeUdev), QStringLiteral("Desk Cam"));
}

// Steps: "+route:camera" lists a provider's device, "-route:camera" removes
// it (one device per route and camera).
struct Run {
    CameraListing listing;
    // A deque keeps its elements in place when it grows at the end; a vector could move them and
    // leave the listing with dangling device pointers.
    std::deque<QString> tokens; // stable addresses for the tokens
    QStringList events;

    // The same key gives the same address each time, so a removal names the device that was added,
    // and adding a key twice is the same device listed again.
    const void* token(const QString& key)
    {
        for (const QString& known : tokens) {
            if (known == key)
                return &known;
        }
        tokens.push_back(key);
        return &tokens.back();
    }
    // For "+pipewire:A" the route is "pipewire", the camera "A", the token key "pipewire:A" and
    // the display name "A/pipewire". Both routes to a camera share its id but differ in display
    // name, so the events and the list show which entry was chosen.
    void step(const QString& text)
    {
        const QString route = text.mid(1).section(QLatin1Char(':'), 0, 0);
        const QString camera = text.section(QLatin1Char(':'), 1);
        const void* device = token(text.mid(1));
        const DeviceMoniker moniker { QStringLiteral("video"), camera, camera + QLatin1Char('/') + route };
        // Removing a key that was not added creates a fresh token, which the listing has not seen.
        const auto happened = text.startsWith(QLatin1Char('+'))
            ? listing.add(CameraListing::Entry { device, moniker, route })
            : listing.remove(device);
        for (const CameraListing::Event& event : happened)
            events << (event.connected ? QStringLiteral("+") : QStringLiteral("-"))
                    + event.moniker.displayName;
    }
    // Each listed camera as name/route, the route open() would take.
    QStringList listed() const
    {
        // The name comes from the listed moniker and the route from preferred(), so a row also
        // fails if the two disagree.
        QStringList result;
        for (const DeviceMoniker& camera : listing.cameras(QStringLiteral("video")))
            result << camera.displayName + QLatin1Char('>') + listing.preferred(camera)->route;
        return result;
    }
};
} // namespace

class TestCameraListing : public QObject {
    Q_OBJECT
private slots:
    // Each row gives one camera's properties as the two providers tell them, what udev would add,
    // and the id that both must reach. A serial is preferred, then the bus path, then the device
    // path, and last the name.
    void theIdIsTheSameEitherWay_data()
    {
        QTest::addColumn<QString>("direct");
        QTest::addColumn<QString>("pipeWire");
        QTest::addColumn<QString>("udev");
        QTest::addColumn<QString>("id");
        // The PipeWire node has no serial of its own; only its device path leads to the one udev
        // knows.
        QTest::newRow("serial from udev")
            << "device.path=/dev/video0 device.serial=Acme_Cam_0042 "
               "device.bus_path=pci-0000:00:14.0-usb-0:1:1.0"
            << "api.v4l2.path=/dev/video0 node.name=v4l2_input.pci-0000_00_14.0-usb-0_1_1.0"
            << "device.serial=Acme_Cam_0042 device.bus_path=pci-0000:00:14.0-usb-0:1:1.0"
            << "Acme_Cam_0042";
        QTest::newRow("no serial: the bus path")
            << "device.path=/dev/video2 device.bus_path=platform-fe801000.csi"
            << "api.v4l2.path=/dev/video2"
            << "device.bus_path=platform-fe801000.csi"
            << "platform-fe801000.csi";
        // The two providers spell the bus path key differently, with an underscore and with a
        // hyphen. Here the serial wins over both, and udev has nothing to add.
        QTest::newRow("the node's own serial and bus path")
            << "device.path=/dev/video0 device.serial=Acme_Cam_0042 device.bus_path=pci-1"
            << "api.v4l2.path=/dev/video0 device.serial=Acme_Cam_0042 device.bus-path=pci-1"
            << ""
            << "Acme_Cam_0042";
        // Without a serial the id rests on the bus path, so both spellings must be understood.
        QTest::newRow("the SPA bus path") << "device.path=/dev/video0 device.bus_path=pci-1"
                                          << "device.bus-path=pci-1"
                                          << ""
                                          << "pci-1";
        QTest::newRow("udev knows nothing: the device path") << "device.path=/dev/video4"
                                                             << "api.v4l2.path=/dev/video4"
                                                             << ""
                                                             << "/dev/video4";
        // Udev only fills gaps: its serial "Other" must not replace the device's "Own".
        QTest::newRow("udev never overrides what the device says")
            << "device.path=/dev/video0 device.serial=Own"
            << "api.v4l2.path=/dev/video0 device.serial=Own"
            << "device.serial=Other"
            << "Own";
        // Neither side has a device path to ask udev about, so the serial "Unasked" must not turn
        // up in the id. The prefix marks an id made from a name.
        QTest::newRow("nothing told: the name") << ""
                                                << "media.class=Video/Source"
                                                << "device.serial=Unasked"
                                                << "name:Desk Cam";
    }
    void theIdIsTheSameEitherWay()
    {
        QFETCH(QString, direct);
        QFETCH(QString, pipeWire);
        QFETCH(QString, udev);
        QFETCH(QString, id);
        // Must be set before the ids are made, because the fake answers from it.
        udevFacts = properties(udev);
        QCOMPARE(idOf(direct), id);
        QCOMPARE(idOf(pipeWire), id);
    }

    void udevIsAskedAboutTheNodesDevicePath()
    {
        udevFacts.clear();
        // Cleared so that a path left by an earlier test cannot pass for this one's.
        udevAskedFor.clear();
        // The id itself does not matter here; the call is made for the path it sends to udev.
        idOf(QStringLiteral("api.v4l2.path=/dev/video3 object.serial=57"));
        QCOMPARE(udevAskedFor, QStringLiteral("/dev/video3"));
    }

    // The events column holds the connects and disconnects in order, by display name; the last
    // column holds what is listed after the final step, as name and route.
    void aCameraListedBothWaysIsListedOnce_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("listed");
        // The second connect replaces the first way of opening the camera. No disconnect comes
        // between them, as the camera itself never went away.
        QTest::newRow("direct, then PipeWire: once, through PipeWire")
            << "+v4l2:A +pipewire:A" << QStringList { "+A/v4l2", "+A/pipewire" }
            << QStringList { "A/pipewire>pipewire" };
        // The direct device ranks lower than the node already in use, so adding it changes nothing
        // that a listener could see.
        QTest::newRow("PipeWire, then direct: nothing more to tell")
            << "+pipewire:A +v4l2:A" << QStringList { "+A/pipewire" }
            << QStringList { "A/pipewire>pipewire" };
        // Losing the node in use is told as a disconnect followed by a connect for the direct
        // device that remains.
        QTest::newRow("the node goes, the device stays: opened directly again")
            << "+v4l2:A +pipewire:A -pipewire:A"
            << QStringList { "+A/v4l2", "+A/pipewire", "-A/pipewire", "+A/v4l2" }
            << QStringList { "A/v4l2>v4l2" };
        // The device that goes was not the one in use, so no event is due.
        QTest::newRow("the device goes, the node stays: nothing to tell")
            << "+v4l2:A +pipewire:A -v4l2:A" << QStringList { "+A/v4l2", "+A/pipewire" }
            << QStringList { "A/pipewire>pipewire" };
        // The fall back to the direct device is told even though that device goes next; each step
        // is judged by itself.
        QTest::newRow("unplugged: gone both ways")
            << "+v4l2:A +pipewire:A -pipewire:A -v4l2:A"
            << QStringList { "+A/v4l2", "+A/pipewire", "-A/pipewire", "+A/v4l2", "-A/v4l2" }
            << QStringList {};
        QTest::newRow("the node comes back") << "+pipewire:A -pipewire:A +pipewire:A"
                                             << QStringList { "+A/pipewire", "-A/pipewire", "+A/pipewire" }
                                             << QStringList { "A/pipewire>pipewire" };
        // B gets its node first, yet A stays ahead: a change of route keeps the camera's place in
        // the list.
        QTest::newRow("two cameras, in the order first found")
            << "+v4l2:A +v4l2:B +pipewire:B +pipewire:A"
            << QStringList { "+A/v4l2", "+B/v4l2", "+B/pipewire", "+A/pipewire" }
            << QStringList { "A/pipewire>pipewire", "B/pipewire>pipewire" };
        QTest::newRow("without PipeWire: directly, as ever")
            << "+v4l2:A +v4l2:B -v4l2:A" << QStringList { "+A/v4l2", "+B/v4l2", "-A/v4l2" }
            << QStringList { "B/v4l2>v4l2" };
        // PipeWire is preferred over a route of any other name, not just over v4l2.
        QTest::newRow("another provider ranks as a direct one")
            << "+fakecameras:A +pipewire:A" << QStringList { "+A/fakecameras", "+A/pipewire" }
            << QStringList { "A/pipewire>pipewire" };
        // Both steps use the same token, so the second neither lists the camera again nor tells of
        // it.
        QTest::newRow("a device listed twice counts once")
            << "+v4l2:A +v4l2:A" << QStringList { "+A/v4l2" } << QStringList { "A/v4l2>v4l2" };
        QTest::newRow("an unknown device's removal tells nothing")
            << "+v4l2:A -pipewire:A" << QStringList { "+A/v4l2" } << QStringList { "A/v4l2>v4l2" };
    }
    void aCameraListedBothWaysIsListedOnce()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, events);
        QFETCH(QStringList, listed);
        Run run;
        for (const QString& step : steps.split(QLatin1Char(' ')))
            run.step(step);
        // Checking the events as well as the final list catches a wrong or surplus event that
        // later steps would hide.
        QCOMPARE(run.events, events);
        QCOMPARE(run.listed(), listed);
    }

    // A device of kind "muxed" must not appear among the "video" ones, even when it is the only
    // device there is.
    void otherKindsAreListedApart()
    {
        CameraListing listing;
        // Only the address of this variable matters; it serves as the device's identity.
        int device = 0;
        const DeviceMoniker muxed { QStringLiteral("muxed"), QStringLiteral("A"), QStringLiteral("DV") };
        listing.add({ &device, muxed, QString::fromLatin1(CaptureDevices::v4l2Route) });
        QCOMPARE(listing.cameras(QStringLiteral("video")), DeviceMonikerList());
        QCOMPARE(listing.cameras(QStringLiteral("muxed")), DeviceMonikerList { muxed });
    }
};

QTEST_GUILESS_MAIN(TestCameraListing)
#include "tst_CameraListing.moc"
