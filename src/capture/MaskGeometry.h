// Privacy mask rectangles as they are stored and drawn: relative to the
// picture (0..1 on both axes), so a change of the camera's mode keeps them.
// Pure functions; any thread.
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QVector>

#include <optional>

using PrivacyMaskList = QVector<QRectF>;

namespace MaskGeometry {
// The part of `relative` inside the unit square; none when no area is left
// or a coordinate is not a finite number.
std::optional<QRectF> clamped(const QRectF& relative);
// The stored form: [[x, y, width, height], ...], widened to four decimals.
QJsonArray toJson(const PrivacyMaskList& masks);
// What a stored value holds: entries that are not four numbers are skipped,
// entries reaching beyond the picture are cut to it. Anything but an array
// (an older entry without masks) holds none.
PrivacyMaskList fromJson(const QJsonValue& stored);
// The pixels a mask covers on a picture of `size`, rounded outwards so no
// pixel of its area stays visible; never beyond the picture.
QRect toPixels(const QRectF& relative, const QSize& size);
// The relative rectangle of `pixels` on a picture of `size`, cut to the picture.
std::optional<QRectF> fromPixels(const QRectF& pixels, const QSize& size);
} // namespace MaskGeometry
