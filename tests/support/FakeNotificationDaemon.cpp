/*
 * Stores each Notify call as a notice in arrival order and derives the id it answers with from
 * that list.
 */
#include "FakeNotificationDaemon.h"

FakeNotificationDaemon::FakeNotificationDaemon(const QDBusConnection& connection)
    : connection(connection)
{
}

bool FakeNotificationDaemon::start()
{
    return connection.registerObject(
               QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
        && connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationDaemon::Notify(const QString& appName, uint replacesId, const QString&,
    const QString& summary, const QString& body, const QStringList&, const QVariantMap& hints, int)
{
    // A replacement keeps the id it names; otherwise the id is the new length of the list, so it
    // is never 0. Replacements are stored too: after notice 1 and its replacement, the next new
    // notice gets 3.
    const uint id = replacesId ? replacesId : uint(notices.size() + 1);
    notices.push_back({ appName, replacesId, summary, body, hints, id });
    return id;
}
