/*
 * Exports Inhibit() on the bus and keeps one pipe read end per call until destruction. An answer
 * goes out at once or, while holdAnswers is set, waits in `held` for answerHeldCalls().
 */
#include "FakeLogind.h"

#include <poll.h>
#include <unistd.h>

FakeLogind::FakeLogind(const QDBusConnection& connection)
    : connection(connection)
{
}

FakeLogind::~FakeLogind()
{
    for (const Call& call : received)
        ::close(call.readEnd);
}

bool FakeLogind::start()
{
    // The object comes before the name, so whoever sees the name appear finds the object there.
    return connection.registerObject(
               QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::ExportAllSlots)
        && connection.registerService(QStringLiteral("org.freedesktop.login1"));
}

bool FakeLogind::released(size_t index) const
{
    pollfd entry { received.at(index).readEnd, POLLIN, 0 };
    // POLLHUP is reported once no write end is left; a copy still in `held` counts as one.
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP);
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(
    const QString& what, const QString& who, const QString& why, const QString& mode)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    received.push_back({ what, who, why, mode, ends[0] });
    // The descriptor object holds a copy; this end is closed at once, so the
    // caller's copy is the last one once the answer has gone.
    QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    if (holdAnswers) {
        // Tells Qt not to send the return value, so the empty descriptor below is no answer.
        setDelayedReply(true);
        held.emplace_back(message(), lock);
        return {};
    }
    return lock;
}

void FakeLogind::prepareForSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << start;
    connection.send(signal);
}

void FakeLogind::answerHeldCalls()
{
    for (auto& [call, lock] : held)
        connection.send(call.createReply(QVariant::fromValue(lock)));
    // Drops the copies kept here, without which released() would stay false.
    held.clear();
}
