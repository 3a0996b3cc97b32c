/*
 * Looks up a camera's masks in the settings and paints them into pictures. forCamera() caches one
 * lookup, keyed by settings revision and camera, and calls stored() to parse the list on a miss.
 * fill() and outline() are static, touch none of that state and place masks through the same
 * toPixels(), so the outline follows the filled area.
 */
#include "capture/PrivacyMasks.h"

#include "capture/ScratchCopy.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {
// Two absent cameras count as the same; the values are compared only when both exist.
bool sameCamera(const std::optional<DeviceMoniker>& one, const std::optional<DeviceMoniker>& other)
{
    return one.has_value() == other.has_value() && (!one || *one == *other);
}
} // namespace

PrivacyMasks::PrivacyMasks(const SettingsStore& store)
    : settings(store)
{
}

PrivacyMaskList PrivacyMasks::forCamera(const std::optional<DeviceMoniker>& camera) const
{
    if (!camera)
        return {};
    // The revision is taken before the value: a change in between is seen as
    // a newer revision next time.
    const quint64 revision = settings.revision();
    // Held through a miss as well, so the three cached fields change together and a second caller
    // waits for the finished lookup.
    std::lock_guard<std::mutex> lock(mutex);
    // Before the first lookup seenRevision is empty, which equals no revision, so the list is
    // read.
    if (seenRevision == revision && sameCamera(seenCamera, camera))
        return seenMasks;
    seenMasks = stored(settings.data(QString::fromLatin1(Keys::SETTS_DEVICE_MONIKERS)), *camera);
    seenRevision = revision;
    seenCamera = camera;
    return seenMasks;
}

PrivacyMaskList PrivacyMasks::stored(const QByteArray& list, const DeviceMoniker& camera)
{
    PrivacyMaskList masks;
    const QJsonDocument document = QJsonDocument::fromJson(list);
    // Text that is not a JSON array yields an empty array here, and so no masks.
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject object = entry.toObject();
        if (DeviceMoniker::fromJson(object) == camera)
            masks += MaskGeometry::fromJson(object.value(QStringLiteral("masks")));
    }
    return masks;
}

QImage PrivacyMasks::fill(const QImage& picture, const PrivacyMaskList& masks, QImage* scratch)
{
    if (masks.isEmpty() || picture.isNull())
        return picture;
    QImage own;
    QImage& filled = scratch ? *scratch : own;
    // A failed copy returns a null picture, never the unmasked one.
    if (!ScratchCopy::into(picture, filled))
        return QImage();
    // Taken after the copy and once for all masks: bits() detaches a shared image, and rows are
    // then reached by plain pointer arithmetic.
    uchar* bits = filled.bits();
    const qsizetype stride = filled.bytesPerLine();
    for (const QRectF& mask : masks) {
        const QRect area = MaskGeometry::toPixels(mask, filled.size());
        if (area.isEmpty())
            continue;
        // One row filled pixel by pixel, the others copied from it: a copy
        // runs many pixels a cycle, a plain loop one.
        auto* first = reinterpret_cast<QRgb*>(bits + area.top() * stride) + area.left();
        std::fill(first, first + area.width(), fillColour);
        const auto spanBytes = static_cast<size_t>(area.width()) * sizeof(QRgb);
        for (int y = area.top() + 1; y <= area.bottom(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(bits + y * stride) + area.left(), first, spanBytes);
    }
    // The result shares its pixels with the scratch. While the caller holds it the scratch is not
    // detached, so the next fill() cannot overwrite it.
    return filled;
}

void PrivacyMasks::outline(QImage& picture, const PrivacyMaskList& masks)
{
    if (masks.isEmpty() || picture.isNull())
        return;
    QPainter painter;
    if (!painter.begin(&picture))
        return;
    painter.setPen(QPen(QColor(0xd8, 0xdb, 0xe0), 1));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& mask : masks) {
        // A one-pixel pen draws one column and row more than the rectangle's size, so a 10 x 10
        // area is drawn as a 9 x 9 rectangle.
        const QRect area = MaskGeometry::toPixels(mask, picture.size());
        // The line runs on the mask's outermost pixels: nothing under it shows.
        if (!area.isEmpty())
            painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
    painter.end();
}
