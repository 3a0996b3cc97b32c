/*
 * Holds logind's sleep inhibitor by keeping the file descriptor that its Inhibit call returns.
 * hold() sends the question and answered() stores the descriptor, while release() drops it.
 * Because the answer comes later, `wanted` records the latest wish and decides whether an arriving
 * descriptor is kept.
 */
#include "platform/LogindInhibitor.h"

#include "platform/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

LogindInhibitor::LogindInhibitor(const QDBusConnection& bus)
    : bus(bus)
{
}

LogindInhibitor::~LogindInhibitor() = default;

void LogindInhibitor::hold(const QString& reason)
{
    wanted = true;
    // At most one question is out at a time. After hold(), release(), hold() in quick succession,
    // the first question's answer serves the last call, as `wanted` is true again by then.
    if (lock.isValid() || pending)
        return;
    if (!bus.isConnected()) {
        warnUnreachable(bus.lastError().message());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Zelvanor") << reason << QStringLiteral("block");
    pending = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call));
    connect(pending.get(), &QDBusPendingCallWatcher::finished, this, &LogindInhibitor::answered);
}

void LogindInhibitor::release()
{
    wanted = false;
    // A question in flight is not cancelled here; answered() finds `wanted` false and keeps
    // nothing.
    if (!lock.isValid())
        return;
    lock = QDBusUnixFileDescriptor(); // closes this process's copy: logind lets go
    Log::verbose(QStringLiteral("LogindInhibitor: the sleep inhibitor is released"));
    emit heldChanged(false);
}

void LogindInhibitor::answered()
{
    // The watcher is deleted once its signal has returned.
    QDBusPendingCallWatcher* watcher = pending.release();
    watcher->deleteLater();
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    if (reply.isError()) {
        warnUnreachable(reply.error().message());
        return;
    }
    if (!wanted || !reply.value().isValid())
        return; // released meanwhile: the answer's descriptor closes with it
    lock = reply.value();
    Log::verbose(QStringLiteral("LogindInhibitor: the sleep inhibitor is held"));
    emit heldChanged(true);
}

void LogindInhibitor::warnUnreachable(const QString& why)
{
    // Later failures stay silent, but each hold() without a lock or a pending question still tries
    // again.
    if (warned)
        return;
    warned = true;
    Log::warning(QStringLiteral("LogindInhibitor: logind cannot be reached, the desktop may suspend while "
                                "the station broadcasts - %1")
                     .arg(why));
}
