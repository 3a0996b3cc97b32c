// The picture the preview shows while the camera is unavailable: a dark
// frame of the pictures' size saying so. Main thread (it draws text).
#pragma once

#include "platform/capture/Frame.h"

namespace UnavailablePicture {
// Made once; null without a GUI application, which the drawing needs.
FramePtr frame();
// Whether `frame` is that picture (never makes it).
bool isIt(const FramePtr& frame);
} // namespace UnavailablePicture
