/*
 * Assembles a JSON snapshot of the service by walking the accounts and joining what the registry,
 * archive, XMPP service and viewer pump hold on each. The account links them: its camera ID leads
 * to the station record and pump state, its folder to the archive. Everything is read anew on each
 * call and nothing is changed, so values that depend on age are true only for the moment of the
 * call.
 */
#include "StateJson.h"

#include "AccountStore.h"
#include "ArchiveStore.h"
#include "StationRegistry.h"
#include "ViewerPump.h"
#include "XmppService.h"

#include <QJsonArray>

namespace {
// A station that sent no live frame for this long has stopped broadcasting.
constexpr qint64 liveFreshSeconds = 5;

// A time that was never set becomes an empty string, so the key is still present. The format drops
// fractions of a second.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

QJsonObject station(const ServiceContext& context, const ViewerPump& pump, const Account& account)
{
    const StationRecord& record = context.stations.station(account.cameraId);
    QJsonArray heartbeat;
    QJsonObject fields;
    // The heartbeat is given twice. The array keeps the order and repeated names, while the object
    // allows lookup by name and holds the last value: "a=1" then "a=2" leaves both pairs in the
    // array but only "2" in the object.
    for (const auto& [name, value] : record.heartbeat) {
        heartbeat.append(QJsonArray { name, value });
        fields.insert(name, value);
    }
    QJsonArray commands;
    for (const SentCommand& command : record.commands)
        commands.append(QJsonObject { { "time", timeText(command.time) }, { "text", command.text },
            { "road", command.road }, { "result", command.result } });
    // An empty JID stands for offline. It is fetched once so that "online" and "jid" cannot
    // disagree within one snapshot.
    const QString jid = context.xmpp.onlineJid(account);
    // "available" asks whether a live frame is held, "broadcasting" whether it is recent, so an
    // old frame gives true and false. Whole seconds are compared: a frame 4.9 seconds old counts
    // as 4 and is fresh, one 5 seconds old is not. The validity test comes first because secsTo()
    // returns 0 for an invalid time, which would look fresh.
    return QJsonObject {
        { "cameraId", account.cameraId },
        { "user", account.user },
        { "userId", account.userId },
        { "folder", account.folder },
        { "xmpp", QJsonObject { { "online", !jid.isEmpty() }, { "jid", jid } } },
        { "heartbeat", heartbeat },
        { "heartbeatFields", fields },
        { "heartbeatTime", timeText(record.heartbeatTime) },
        { "heartbeatCount", record.heartbeatCount },
        { "peer", record.peerAddress },
        { "live",
            QJsonObject { { "frames", record.liveFrameCount }, { "time", timeText(record.liveFrameTime) },
                { "available", !record.liveFrame.isEmpty() },
                { "broadcasting",
                    record.liveFrameTime.isValid()
                        && record.liveFrameTime.secsTo(QDateTime::currentDateTime()) < liveFreshSeconds },
                { "watched", pump.isWatched(account.cameraId) }, { "held", pump.isHeld(account.cameraId) },
                { "startsSent", pump.startsSent(account.cameraId) } } },
        { "reachability",
            QJsonObject { { "time", timeText(record.probeTime) }, { "target", record.probeTarget },
                { "reached", record.probeReached } } },
        { "archive",
            QJsonObject { { "count", context.archive.count(account.folder) },
                { "time", timeText(context.archive.latestTime(account.folder)) } } },
        { "commands", commands },
    };
}
} // namespace

namespace StateJson {
QJsonObject build(const ServiceContext& context, const ViewerPump& pump)
{
    QJsonArray stations;
    // Stations are listed from the accounts, so a record in the registry without an account does
    // not appear.
    for (const Account& account : context.accounts.all())
        stations.append(station(context, pump, account));
    return QJsonObject {
        // The service's clock, so the page measures ages against it rather than its own.
        { "now", timeText(QDateTime::currentDateTime()) },
        { "xmppDomain", context.xmpp.domain() },
        { "ports",
            QJsonObject { { "web", context.webPort }, { "image", context.imagePort },
                { "archive", context.archivePort }, { "xmpp", context.xmppPort } } },
        { "stations", stations },
    };
}
} // namespace StateJson
