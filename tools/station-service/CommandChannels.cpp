/*
 * Delivers a command over XMPP or by HTTP and turns the result into one outcome text. The XMPP
 * result and a missing address are known at once, so finish() runs before send() returns; an HTTP
 * result is handled in the callback given to the client. Each path ends in finish(), which logs,
 * records if asked and then reports to the caller.
 */
#include "CommandChannels.h"

#include "AccountStore.h"
#include "StationClient.h"
#include "StationRegistry.h"
#include "XmppService.h"

#include "platform/Log.h"

#include <QDateTime>

CommandChannels::CommandChannels(
    StationRegistry& stationRegistry, XmppService& xmppService, StationClient& stationClient, QObject* parent)
    : QObject(parent)
    , stations(stationRegistry)
    , xmpp(xmppService)
    , client(stationClient)
{
}

void CommandChannels::send(const Account& account, const QString& message, Road road, const QString& password,
    Done done, bool record)
{
    // The callback captures this copy, so it does not depend on the Account reference still being
    // valid when the answer comes.
    const QString cameraId = account.cameraId;
    if (road == Road::Xmpp) {
        const bool sent = xmpp.sendCommand(account, message);
        finish(cameraId, message, road, record, sent,
            sent ? QStringLiteral("sent to %1").arg(xmpp.onlineJid(account))
                 : QStringLiteral("the station is not signed in to XMPP"),
            done);
        return;
    }
    const StationRecord& station = stations.station(cameraId);
    const QString host = station.field(QStringLiteral("localip"));
    // toUInt() gives 0 for empty or non-numeric text, so the test for 0 covers a missing field
    // too. The upper bound keeps the cast to quint16 from wrapping, as 65616 would become 80.
    const uint port = station.field(QStringLiteral("localport")).toUInt();
    if (host.isEmpty() || port == 0 || port > 65535) {
        finish(cameraId, message, road, record, false,
            QStringLiteral("the station has reported no local address and port"), done);
        return;
    }
    const QString user = password.isEmpty() ? QString() : account.user;
    client.sendCommand(host, static_cast<quint16>(port), message, user, password,
        [this, cameraId, message, road, record, done, host, port](const auto& answer) {
            // By design a station answers nothing to a quit: it is on its way out.
            const bool quitUnanswered
                = answer.unanswered && message.startsWith(QLatin1String("quitthebroadcasternowplease|"));
            const bool sent = (answer.arrived && answer.status == 200) || quitUnanswered;
            // The unanswered quit is tested first, since it counts as sent and must not be
            // described as an error. Status and body are read only once an answer has arrived, and
            // the body is cut to 80 bytes.
            QString detail = QStringLiteral("http://%1:%2/command.cgi: ").arg(host).arg(port);
            if (quitUnanswered)
                detail += QStringLiteral("the station does not answer a quit");
            else if (!answer.arrived)
                detail += answer.error;
            else if (answer.status == 401)
                detail += QStringLiteral("the station asks for its password");
            else
                detail += QStringLiteral("%1 %2")
                              .arg(answer.status)
                              .arg(QString::fromUtf8(answer.body.left(80)));
            finish(cameraId, message, road, record, sent, detail, done);
        });
}

void CommandChannels::finish(const QString& cameraId, const QString& message, Road road, bool record,
    bool sent, const QString& detail, const Done& done)
{
    Log::info(QStringLiteral("CommandRoads: send: %1 by %2: %3").arg(message, roadName(road), detail));
    if (record)
        stations.recordCommand(cameraId,
            SentCommand { QDateTime::currentDateTime(), message, roadName(road),
                (sent ? QStringLiteral("sent: ") : QStringLiteral("not sent: ")) + detail });
    // Called last, so a command that is to be recorded is already in the registry when the caller
    // hears of it; an empty callback is skipped.
    if (done)
        done(sent, detail);
}
