// An opened camera, ready to be taken as a session's input. Main thread;
// owned by whoever opened it (the capture control keeps it as its input).
#pragma once

#include "platform/capture/DeviceMoniker.h"

#include <QString>

class CaptureDevice {
public:
    // Closes the camera if it is still open.
    virtual ~CaptureDevice() = default;
    virtual const DeviceMoniker& moniker() const = 0;
    // How it was opened (CaptureDevices::pipeWireRoute...); empty when not told.
    virtual QString route() const { return {}; }
    // Releases the camera; closing twice is harmless.
    virtual void close() = 0;
};
