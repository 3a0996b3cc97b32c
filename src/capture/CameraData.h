// The camera list: names, device monikers and states as parallel lists, with
// their stored form and heartbeat texts. Main thread; owned by MainController.
#pragma once

#include "platform/capture/DeviceMoniker.h"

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

    QStringList mydevices;
    // Unset until filled; an unset list makes every lookup fail (lost camera).
    std::optional<DeviceMonikerList> deviceMonikers;
    QStringList deviceStates;

    // A payload as one log text; a moniker shows as its display name.
    static QString describe(const QVariantMap& payload);

    static QByteArray encodeMonikers(const DeviceMonikerList& monikers);
    // Nothing when the bytes are not a stored moniker list.
    static std::optional<DeviceMonikerList> decodeMonikers(const QByteArray& data);

private:
    SettingsStore& settings;
};
