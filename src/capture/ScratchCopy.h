// A copy of a picture to draw on, made into a reusable scratch image: the
// camera's pixels are shared with every other consumer and stay untouched. A
// scratch no longer held elsewhere is written over in place, so a path that
// drops each picture before the next allocates nothing.
#pragma once

#include <QImage>

namespace ScratchCopy {
// `target` made a 32-bit premultiplied copy of `picture`; false when it cannot be.
bool into(const QImage& picture, QImage& target);
} // namespace ScratchCopy
