#include "capture/CameraData.h"

#include "capture/PrivacyMasks.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

CameraData::CameraData(SettingsStore& settings)
    : settings(settings)
{
}

QString CameraData::describe(const QVariantMap& payload)
{
    QStringList described;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        const QString valueText = it.value().canConvert<DeviceMoniker>()
            ? it.value().value<DeviceMoniker>().displayName
            : it.value().toString();
        // Names come from the user, the devices and the service's commands.
        described << QStringLiteral("%1 = %2").arg(it.key(), LogSafe::text(valueText));
    }
    return QStringLiteral("{ %1 }").arg(described.join(QStringLiteral("; ")));
}

void CameraData::addNewDevice(const QVariantMap& payload)
{
    Log::verbose(QStringLiteral("CameraData: addNewDevice: %1").arg(describe(payload)));
    // A key absent from the payload still appends an empty name or a default moniker, so the three
    // lists grow by one each time.
    mydevices.append(payload.value(Keys::SETTS_DEV_NAME).toString());
    // The moniker list is optional and may be unset until a decode or a first camera; it must
    // exist before the append.
    if (!deviceMonikers)
        deviceMonikers = DeviceMonikerList();
    deviceMonikers->append(payload.value(Keys::SETTS_DEV_MONIKER).value<DeviceMoniker>());
    deviceStates.append(QString::fromLatin1(Keys::CAMERA_STATE));
}

void CameraData::decodeMonikerArchive(const std::optional<QByteArray>& data)
{
    Log::verbose(QStringLiteral("CameraData: decodeMonikerArchive: Decoding data to NSMutableArray"));
    // Absent and empty data both give an empty list, which differs from an unset one.
    if (!data) {
        Log::verbose(QStringLiteral("CameraData: decodeMonikerArchive: Data is nil create new array."));
        deviceMonikers = DeviceMonikerList();
        return;
    }
    Log::verbose(QStringLiteral("CameraData: decodeMonikerArchive: Data is not nil."));
    if (data->isEmpty()) {
        Log::verbose(QStringLiteral("CameraData: decodeMonikerArchive: Data is empty create new array."));
        deviceMonikers = DeviceMonikerList();
        return;
    }
    Log::verbose(QStringLiteral("CameraData: decodeMonikerArchive: Data length is %1").arg(data->size()));
    // Data that cannot be decoded leaves the current list as it was, instead of clearing it.
    if (auto decoded = decodeMonikers(*data))
        deviceMonikers = *decoded;
}

void CameraData::encodeMonikerArchive()
{
    Log::verbose(QStringLiteral(
        "CameraData: encodeMonikerArchive: Encoding NSMutableArray to NSData for user default storage."));
    const DeviceMonikerList monikers = deviceMonikers.value_or(DeviceMonikerList());
    QList<PrivacyMaskList> masks;
    for (const DeviceMoniker& moniker : monikers)
        masks.append(masksOf(moniker));
    settings.setValue(Keys::SETTS_DEVICE_MONIKERS, encodeMonikers(monikers, masks));
}

QString CameraData::cameraKey(const DeviceMoniker& camera)
{
    return camera.kind + QLatin1Char('\n') + camera.stableId;
}

PrivacyMaskList CameraData::masksOf(const DeviceMoniker& camera) const
{
    const auto kept = masksByCamera.constFind(cameraKey(camera));
    if (kept != masksByCamera.constEnd())
        return *kept;
    // A list rebuilt in this run (a terminal command, a lost list) keeps what was stored.
    return PrivacyMasks::stored(settings.data(QString::fromLatin1(Keys::SETTS_DEVICE_MONIKERS)), camera);
}

void CameraData::setMasks(const DeviceMoniker& camera, const PrivacyMaskList& masks)
{
    masksByCamera.insert(cameraKey(camera), masks);
}

bool CameraData::save()
{
    encodeMonikerArchive();
    settings.setValue(Keys::SETTS_DEVICES, mydevices);
    settings.setValue(Keys::SETTS_DEVICE_STATES, deviceStates);
    // The three values are set first and flushed once; the result tells whether that flush
    // succeeded.
    return settings.flush();
}

QString CameraData::heartbeatNames() const
{
    const QString names = mydevices.join(QLatin1Char(';'));
    QStringList logged;
    for (const QString& name : mydevices)
        logged << LogSafe::text(name);
    Log::verbose(QStringLiteral("CameraData: heartbeatNames: %1").arg(logged.join(QLatin1Char(';'))));
    return names;
}

QString CameraData::heartbeatStates() const
{
    // Only the number of stored states counts, not their content: two entries give the
    // CAMERA_STATE text twice with one semicolon between.
    QStringList states;
    for (int i = 0; i < deviceStates.size(); ++i)
        states << QString::fromLatin1(Keys::CAMERA_STATE);
    const QString text = states.join(QLatin1Char(';'));
    Log::verbose(QStringLiteral("CameraData: heartbeatStates: %1").arg(text));
    return text;
}

QByteArray CameraData::encodeMonikers(const DeviceMonikerList& monikers, const QList<PrivacyMaskList>& masks)
{
    QJsonArray array;
    for (int i = 0; i < monikers.size(); ++i) {
        QJsonObject entry = monikers.at(i).toJson();
        if (i < masks.size() && !masks.at(i).isEmpty())
            entry.insert(QStringLiteral("masks"), MaskGeometry::toJson(masks.at(i)));
        array.append(entry);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<DeviceMonikerList> CameraData::decodeMonikers(const QByteArray& data)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Valid JSON whose top level is an object is rejected just like a parse error.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    DeviceMonikerList monikers;
    // An element that is no object becomes an empty one and still yields a moniker, so later
    // monikers keep their index against the names.
    for (const auto& element : document.array())
        monikers.append(DeviceMoniker::fromJson(element.toObject()));
    return monikers;
}
