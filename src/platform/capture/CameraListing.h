// The one camera list made of what every device provider lists: a camera
// listed both directly and through PipeWire is one camera (same moniker),
// opened through PipeWire, so other programs can use it at the same time.
// Says which hot-plug events each change means. Main thread; owned by the
// device list.
#pragma once

#include "platform/capture/DeviceMoniker.h"

#include <QString>

#include <vector>

class CameraListing {
public:
    struct Entry {
        const void* token = nullptr; // the provider's device, for removal and opening
        DeviceMoniker moniker;
        QString route; // CaptureDevices::pipeWireRoute, v4l2Route, or a provider's name
    };
    struct Event {
        bool connected = false; // else disconnected
        DeviceMoniker moniker;
    };

    // A connected event when the camera is new, or now has a better way to be
    // opened (so a camera waiting to come back is tried again); none else.
    std::vector<Event> add(Entry entry);
    // A disconnected event when the way the camera was opened is gone, then a
    // connected one when it can still be opened another way.
    std::vector<Event> remove(const void* token);
    // The entry of a provider's device; null when it is not listed.
    const Entry* entryFor(const void* token) const;
    // One moniker per camera, of one kind, in the order the cameras were first
    // found, named as the way it is opened names it.
    DeviceMonikerList cameras(const QString& kind) const;
    // The way to open the camera: the PipeWire entry, else the first found;
    // null when it is not listed.
    const Entry* preferred(const DeviceMoniker& moniker) const;

private:
    std::vector<Entry> entries; // in the order found
};
