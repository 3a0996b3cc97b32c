// Which of a camera's own modes the station asks for: the smallest raw mode
// of at least 320 x 240 (raw before MJPEG, MJPEG before anything else), at
// the highest rate up to 30 frames a second, so the camera sends no more
// than a 320 x 240 picture needs. Any thread; pure.
#pragma once

#include <gst/gst.h>

namespace GstCameraModes {
constexpr int minimumWidth = 320;
constexpr int minimumHeight = 240;
constexpr int highestRate = 30;

// The caps to ask of a camera that offers `offered` (a device's caps);
// null, asking for nothing in particular, when no mode has a fixed size of
// at least 320 x 240. The caller owns the result.
GstCaps* choose(const GstCaps* offered);
} // namespace GstCameraModes
