/*
 * Sends each notice as an asynchronous Notify call and remembers the id the daemon answers with.
 * The next notice on the same topic carries that id, so it replaces the earlier pop-up instead of
 * adding one.
 */
#include "platform/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& bus)
    : bus(bus)
{
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

void FreedesktopNotifications::notify(const QString& topic, const QString& summary, const QString& body)
{
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    const QVariantMap hints { { QStringLiteral("desktop-entry"), QStringLiteral("org.zelvanor.Zelvanor") } };
    // A topic without a stored id yields 0, which asks for a new notice. The final -1 leaves the
    // display time to the daemon.
    call << QStringLiteral("Zelvanor") << shown.value(topic) << QStringLiteral("org.zelvanor.Zelvanor")
         << summary << body << QStringList() << hints << -1;
    // The watcher is a child: destroying this drops the answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, topic](QDBusPendingCallWatcher* answered) {
            answered->deleteLater();
            const QDBusPendingReply<uint> reply = *answered;
            // After an error the topic keeps its earlier id, if it had one.
            if (!reply.isError())
                shown.insert(topic, reply.value());
        });
}
