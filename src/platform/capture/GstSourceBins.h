// Builds the source end of a capture pipeline: a bin with one "src" pad that
// delivers raw video. Main thread; the caller owns the (floating) bin.
#pragma once

#include <gst/gst.h>

#include <chrono>

namespace GstSourceBins {
// The built-in camera: a live moving test pattern with the time of day
// drawn on it, at 320 x 240 BGRA and 30 frames a second.
GstElement* testPattern();
// A real camera from the device monitor, asked for the mode that suits a
// 320 x 240 picture best (GstCameraModes) when it lists its modes, and
// decoded to raw video whatever it delivers (raw, JPEG, a multiplexed
// stream). A PipeWire camera node (pipewiresrc) that lists no mode is asked
// for video all the same. Null when the device cannot make its element.
GstElement* forDevice(GstDevice* device);
// Asks a source bin that draws its pictures itself (the test pattern) for no
// more frames than one every `gap` (zero: its full rate); a camera's bin is
// left alone. Any state; takes effect from the next frame.
void limitRate(GstElement* bin, std::chrono::milliseconds gap);
} // namespace GstSourceBins
