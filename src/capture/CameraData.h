// The camera list: names, device monikers and states as parallel lists, with
// their stored form and heartbeat texts; each camera's entry also keeps its
// privacy masks. Main thread; owned by MainController.
#pragma once

#include "capture/MaskGeometry.h"
#include "platform/capture/DeviceMoniker.h"

#include <QHash>

#include <QStringList>
#include <QVariantMap>

#include <optional>

class SettingsStore;

class CameraData {
public:
    explicit CameraData(SettingsStore& settings);

    // Appends SETTS_DEV_NAME, SETTS_DEV_MONIKER and the state "0".
    void addNewDevice(const QVariantMap& payload);
    // Rebuilds the monikers from stored bytes; bytes that decode to nothing
    // leave the list as it was (unset at start-up).
    void decodeMonikerArchive(const std::optional<QByteArray>& data);
    // Stores the monikers under SETTS_DEVICE_MONIKERS.
    void encodeMonikerArchive();
    // Saves the whole list (monikers, names, states) and flushes the store;
    // false when the flush failed.
    bool save();
    int numCams() const { return static_cast<int>(mydevices.size()); }
    QString heartbeatNames() const;
    QString heartbeatStates() const;
    // The masks of `camera`: as set in this run, else as its stored entry has them.
    PrivacyMaskList masksOf(const DeviceMoniker& camera) const;
    // Kept for every entry of `camera`, stored with the next save.
    void setMasks(const DeviceMoniker& camera, const PrivacyMaskList& masks);

    QStringList mydevices;
    // Unset until filled; an unset list makes every lookup fail (lost camera).
    std::optional<DeviceMonikerList> deviceMonikers;
    QStringList deviceStates;

    // A payload as one log text; a moniker shows as its display name.
    static QString describe(const QVariantMap& payload);

    // `masks` runs parallel to `monikers`; an entry without masks stores none.
    static QByteArray encodeMonikers(
        const DeviceMonikerList& monikers, const QList<PrivacyMaskList>& masks = {});
    // Nothing when the bytes are not a stored moniker list.
    static std::optional<DeviceMonikerList> decodeMonikers(const QByteArray& data);

private:
    SettingsStore& settings;
    // Masks set or read in this run, by camera (kind and id).
    QHash<QString, PrivacyMaskList> masksByCamera;

    static QString cameraKey(const DeviceMoniker& camera);
};
