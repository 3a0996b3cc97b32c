/*
 * Copies a picture row by row into the target, reallocating only when its memory cannot be reused,
 * or converts it when the format differs.
 */
#include "capture/ScratchCopy.h"

#include <cstring>

bool ScratchCopy::into(const QImage& picture, QImage& target)
{
    const auto format = QImage::Format_ARGB32_Premultiplied;
    if (picture.format() != format) {
        target = picture.convertToFormat(format);
        return !target.isNull();
    }
    // Writing in place needs the same layout and memory no other image shares.
    if (target.size() != picture.size() || target.format() != format || !target.isDetached()
        || target.constBits() == picture.constBits())
        target = QImage(picture.size(), format);
    if (target.isNull())
        return false;
    const auto rowBytes = static_cast<size_t>(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(target.scanLine(y), picture.constScanLine(y), rowBytes);
    return true;
}
