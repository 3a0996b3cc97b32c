/*
 * Stores a moniker as a JSON object of three strings and reads it back; a missing or non-string
 * field comes back as an empty string.
 */
#include "platform/capture/DeviceMoniker.h"

QJsonObject DeviceMoniker::toJson() const
{
    return QJsonObject {
        { QStringLiteral("kind"), kind },
        { QStringLiteral("id"), stableId },
        { QStringLiteral("name"), displayName },
    };
}

DeviceMoniker DeviceMoniker::fromJson(const QJsonObject& object)
{
    return DeviceMoniker {
        object.value(QStringLiteral("kind")).toString(),
        object.value(QStringLiteral("id")).toString(),
        object.value(QStringLiteral("name")).toString(),
    };
}
