/*
 * Picks a camera's identifying value from a property map by trying keys in order of preference,
 * after gaps in the map may have been filled from a lookup by device path.
 */
#include "platform/capture/CameraIdentity.h"

namespace {
// An empty value counts as absent, so the search goes on to the next key.
QString firstOf(const CameraIdentity::Properties& properties, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString value = properties.value(QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    return {};
}
} // namespace

QString CameraIdentity::devicePathOf(const Properties& properties)
{
    return firstOf(properties, { "device.path", "api.v4l2.path" });
}

QString CameraIdentity::stableId(const Properties& properties, const QString& displayName)
{
    // The order decides the id: facts filled in by withUdevFacts() can change the result, so they
    // must be added first.
    const QString id = firstOf(properties,
        { "device.serial", "device.bus_path", "device.bus-path", "device.path", "api.v4l2.path" });
    // A device that tells nothing about itself is known by its name.
    return id.isEmpty() ? QStringLiteral("name:") + displayName : id;
}

CameraIdentity::Properties CameraIdentity::withUdevFacts(Properties properties, UdevLookup lookup)
{
    const QString path = devicePathOf(properties);
    if (path.isEmpty() || !lookup)
        return properties;
    const Properties facts = lookup(path);
    for (auto fact = facts.begin(); fact != facts.end(); ++fact) {
        // A serial already present stays; an empty one is replaced.
        if (properties.value(fact.key()).isEmpty() && !fact.value().isEmpty())
            properties.insert(fact.key(), fact.value());
    }
    return properties;
}
