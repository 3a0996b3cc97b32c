/*
 * Converts mask rectangles between their stored JSON, relative and pixel forms. fromJson(),
 * toPixels() and fromPixels() pass each rectangle they accept through clamped(), so what comes out
 * has a positive area inside the unit square or is dropped. toJson() does not clamp; it only moves
 * edges outwards to the stored grid. No state is kept between calls.
 */
#include "capture/MaskGeometry.h"

#include <cmath>

namespace {
constexpr double storedSteps = 10000.0;
// Measured in stored steps, not in relative units: a millionth of 1/10000.
constexpr double slack = 1e-6;

bool finite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}
} // namespace

std::optional<QRectF> MaskGeometry::clamped(const QRectF& relative)
{
    // Checked first because NaN compares false with everything and would slip through the area
    // test below.
    if (!finite(relative))
        return std::nullopt;
    // A rectangle dragged right to left has a negative size and is flipped before the cut. (0.8,
    // 0.8, 0.5, 0.5) becomes (0.8, 0.8, 0.2, 0.2).
    const QRectF inside = relative.normalized().intersected(QRectF(0, 0, 1, 1));
    if (inside.width() <= 0 || inside.height() <= 0)
        return std::nullopt;
    return inside;
}

QJsonArray MaskGeometry::toJson(const PrivacyMaskList& masks)
{
    QJsonArray stored;
    for (const QRectF& mask : masks) {
        // Outwards, so the stored mask covers at least what was drawn; the
        // slack keeps the last bit of a sum (0.1 + 0.2) from adding a step.
        const double left = std::floor(mask.left() * storedSteps + slack) / storedSteps;
        const double top = std::floor(mask.top() * storedSteps + slack) / storedSteps;
        // 0.1 + 0.2 times 10000 lies a hair above 3000, which ceil alone would raise to 3001; less
        // the slack it gives 3000, stored as 0.3.
        const double right = std::ceil(mask.right() * storedSteps - slack) / storedSteps;
        const double bottom = std::ceil(mask.bottom() * storedSteps - slack) / storedSteps;
        stored.append(QJsonArray { left, top, right - left, bottom - top });
    }
    return stored;
}

PrivacyMaskList MaskGeometry::fromJson(const QJsonValue& stored)
{
    PrivacyMaskList masks;
    if (!stored.isArray())
        return masks;
    for (const QJsonValue& entry : stored.toArray()) {
        const QJsonArray numbers = entry.toArray();
        if (!entry.isArray() || numbers.size() != 4)
            continue;
        bool allNumbers = true;
        for (const QJsonValue& number : numbers)
            allNumbers = allNumbers && number.isDouble();
        if (!allNumbers)
            continue;
        const QRectF rect(numbers.at(0).toDouble(), numbers.at(1).toDouble(), numbers.at(2).toDouble(),
            numbers.at(3).toDouble());
        // A negative size is a mistake of whoever wrote it, not a mirrored mask.
        if (rect.width() <= 0 || rect.height() <= 0)
            continue;
        if (const auto inside = clamped(rect))
            masks.append(*inside);
    }
    return masks;
}

QRect MaskGeometry::toPixels(const QRectF& given, const QSize& size)
{
    const std::optional<QRectF> inside = clamped(given);
    if (!inside || size.isEmpty())
        return {};
    const QRectF& relative = *inside;
    const int left = static_cast<int>(std::floor(relative.left() * size.width()));
    const int top = static_cast<int>(std::floor(relative.top() * size.height()));
    // On a width of 640, edges 0.1001 and 0.2001 fall at 64.064 and 128.064, giving left 64 and
    // right 129.
    const int right = static_cast<int>(std::ceil(relative.right() * size.width()));
    const int bottom = static_cast<int>(std::ceil(relative.bottom() * size.height()));
    // QRect's corner constructor takes the last pixel inside, while right and bottom are one past
    // it: 64 and 129 cover columns 64 to 128.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), size));
}

std::optional<QRectF> MaskGeometry::fromPixels(const QRectF& pixels, const QSize& size)
{
    // Keeps the divisions below from dividing by zero.
    if (size.isEmpty())
        return std::nullopt;
    const double width = size.width();
    const double height = size.height();
    const QRectF normal = pixels.normalized();
    return clamped(
        QRectF(normal.x() / width, normal.y() / height, normal.width() / width, normal.height() / height));
}
