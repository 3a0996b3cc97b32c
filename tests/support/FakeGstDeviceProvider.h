// A GStreamer device provider for tests, registered as a static plugin: the
// test plugs and unplugs "cameras" whose element is a live videotestsrc, and
// the device monitor reports them as it would real ones. Main thread.
#pragma once

#include <QString>

#include <gst/gst.h>

namespace FakeGstDeviceProvider {
// Registers the plugin once per process (initialising GStreamer if needed).
void registerOnce();
// Plugs a camera in; the caller owns the returned reference and passes it
// to unplug(). A muxed camera offers a multiplexed stream only.
GstDevice* plug(const QString& displayName, const QString& serial, bool muxed = false);
// Unplugs the camera and drops the caller's reference.
void unplug(GstDevice* device);
} // namespace FakeGstDeviceProvider
