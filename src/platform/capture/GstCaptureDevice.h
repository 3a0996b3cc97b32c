// An opened GStreamer camera: its source bin held in the READY state, which
// is where a camera's device node is opened. Main thread; owned by the
// capture control as its input, while a session links the bin.
#pragma once

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/GstHandles.h"

#include <QString>

#include <memory>

class GstCaptureDevice : public CaptureDevice {
public:
    // Takes `source` (a floating bin with a "src" pad) and opens it; null,
    // with the camera's own error text in `error`, when that fails. `route`
    // says which way it is opened.
    static std::unique_ptr<GstCaptureDevice> open(
        const DeviceMoniker& moniker, const QString& route, GstElement* source, QString* error);

    ~GstCaptureDevice() override;
    const DeviceMoniker& moniker() const override { return identity; }
    QString route() const override { return way; }
    void close() override;
    // The source bin; null once closed.
    GstElement* element() const { return bin.get(); }

private:
    GstCaptureDevice(DeviceMoniker moniker, QString route, GstHandle<GstElement> bin);
    DeviceMoniker identity;
    QString way;
    GstHandle<GstElement> bin;
};
