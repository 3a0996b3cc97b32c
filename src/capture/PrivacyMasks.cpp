#include "capture/PrivacyMasks.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace {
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
    std::lock_guard<std::mutex> lock(mutex);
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
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject object = entry.toObject();
        if (DeviceMoniker::fromJson(object) == camera)
            masks += MaskGeometry::fromJson(object.value(QStringLiteral("masks")));
    }
    return masks;
}

QImage PrivacyMasks::fill(const QImage& picture, const PrivacyMaskList& masks)
{
    if (masks.isEmpty() || picture.isNull())
        return picture;
    // The camera's pixels are shared with every other consumer: fill a copy.
    QImage filled = picture.format() == QImage::Format_ARGB32_Premultiplied
        ? picture.copy()
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (filled.isNull())
        return filled;
    for (const QRectF& mask : masks) {
        const QRect area = MaskGeometry::toPixels(mask, filled.size());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(filled.scanLine(y));
            std::fill(row + area.left(), row + area.right() + 1, fillColour);
        }
    }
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
        const QRect area = MaskGeometry::toPixels(mask, picture.size());
        // The line runs on the mask's outermost pixels: nothing under it shows.
        if (!area.isEmpty())
            painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
    painter.end();
}
