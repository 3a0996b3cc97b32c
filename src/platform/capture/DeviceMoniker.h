// A stored reference to a capture device that finds the same physical camera
// again: its kind plus a stable id, with the display name kept for messages.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

struct DeviceMoniker {
    QString kind; // "video" or "muxed"
    QString stableId; // device.serial, else device.bus_path, else the path
    QString displayName; // the localized name, for log lines and messages

    bool isNull() const { return stableId.isEmpty(); }
    bool operator==(const DeviceMoniker& other) const
    {
        return kind == other.kind && stableId == other.stableId;
    }

    QJsonObject toJson() const;
    // A moniker with an empty stableId when the object lacks the fields.
    static DeviceMoniker fromJson(const QJsonObject& object);
};

Q_DECLARE_METATYPE(DeviceMoniker)

using DeviceMonikerList = QList<DeviceMoniker>;
