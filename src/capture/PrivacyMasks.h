// The open camera's privacy masks: read from the camera's entry in the stored
// camera list (again only after the settings change) and filled solid into a
// picture before anything else is drawn on it. Any thread; owned by the frame
// source.
#pragma once

#include "capture/MaskGeometry.h"
#include "platform/capture/DeviceMoniker.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>

#include <mutex>
#include <optional>

class SettingsStore;

class PrivacyMasks {
public:
    // What viewers see where a mask is.
    static constexpr QRgb fillColour = 0xff000000;

    explicit PrivacyMasks(const SettingsStore& settings);

    // The masks of every stored entry of `camera` (a camera listed twice
    // hides what either entry hides); none without a camera.
    PrivacyMaskList forCamera(const std::optional<DeviceMoniker>& camera) const;

    // `picture` with each mask filled; the picture itself (shared, untouched)
    // when there is no mask, a copy of its own otherwise. The copy is made in
    // `scratch` when given and no longer held elsewhere, so a path that drops
    // each picture before the next allocates nothing.
    static QImage fill(const QImage& picture, const PrivacyMaskList& masks, QImage* scratch = nullptr);
    // A thin line around each mask, drawn into `picture` (the preview's own).
    static void outline(QImage& picture, const PrivacyMaskList& masks);
    // The masks that the stored camera list (SETTS_DEVICE_MONIKERS) gives `camera`.
    static PrivacyMaskList stored(const QByteArray& list, const DeviceMoniker& camera);

private:
    const SettingsStore& settings;
    mutable std::mutex mutex;
    // The last lookup, kept while the settings and the camera stay the same.
    mutable std::optional<quint64> seenRevision;
    mutable std::optional<DeviceMoniker> seenCamera;
    mutable PrivacyMaskList seenMasks;
};
