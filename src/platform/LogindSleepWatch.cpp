/*
 * Subscribes a slot to one D-Bus signal on construction and unsubscribes it on destruction. The
 * signal's bool picks which of two keys goes out on the notification bus; when the subscription
 * fails, a verbose line is logged and the object stays idle.
 */
#include "platform/LogindSleepWatch.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"

#include <QDBusError>

namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString signal = QStringLiteral("PrepareForSleep");
} // namespace

LogindSleepWatch::LogindSleepWatch(const QDBusConnection& connection, NotificationBus& bus)
    : connection(connection)
    , bus(bus)
{
    // The parameter hides the member of the same name; `this->` picks the member, since connect()
    // cannot be called on the const parameter.
    if (this->connection.isConnected())
        watching
            = this->connection.connect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
    if (!watching)
        Log::verbose(QStringLiteral("LogindSleepWatch: logind's sleep signal cannot be followed - %1")
                         .arg(this->connection.lastError().message()));
}

LogindSleepWatch::~LogindSleepWatch()
{
    if (watching)
        connection.disconnect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
}

void LogindSleepWatch::prepareForSleep(bool start)
{
    if (start) {
        Log::warning(QStringLiteral("LogindSleepWatch: the machine is going to sleep; the station keeps its "
                                    "camera and connections and looks again when it wakes"));
        // post() delivers synchronously, so its observers have run before this slot returns.
        bus.post(QString::fromLatin1(Keys::SYSTEM_WILL_SLEEP), {}, this);
        return;
    }
    Log::warning(QStringLiteral("LogindSleepWatch: the machine woke up; reconnecting and checking at once"));
    bus.post(QString::fromLatin1(Keys::SYSTEM_DID_WAKE), {}, this);
}
