// A GStreamer device provider for tests, registered as a static plugin: the
// test plugs and unplugs "cameras" whose element is a live videotestsrc, and
// the device monitor reports them as it would real ones. A camera that is
// unplugged or broken fails as a USB camera does: its elements post a
// resource error and deliver nothing more. Main thread.
#pragma once

#include <QString>

#include <gst/gst.h>

namespace FakeGstDeviceProvider {
// Registers the plugin once per process (initialising GStreamer if needed).
void registerOnce();
// Plugs a camera in; the caller owns the returned reference and passes it
// to unplug(). A muxed camera offers a multiplexed stream only. `caps`, when
// given, are the modes the camera lists; its element then delivers only the
// raw ones among them.
GstDevice* plug(
    const QString& displayName, const QString& serial, bool muxed = false, const char* caps = nullptr);
// Unplugs the camera (its elements fail with a resource error) and drops the
// caller's reference.
void unplug(GstDevice* device);
// Fails the camera's running elements with a resource error and refuses the
// next `refusedOpens` elements asked of it, without any device event (a
// camera taken by another program).
void breakStream(GstDevice* device, int refusedOpens);
// The camera stays open and delivers no more frames, without an error or a
// device event (a wedged driver); so do the next `silentOpens` elements
// asked of it, which open as usual.
void silence(GstDevice* device, int silentOpens);
// Elements of the camera made so far (one per open).
int elementsMade(GstDevice* device);
// Elements of the camera that are open (past the NULL state), as a device
// node is open: 0 once the camera is closed and its light would be off.
int elementsOpen(GstDevice* device);
} // namespace FakeGstDeviceProvider
