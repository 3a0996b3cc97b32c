// Sends a command message to a station by one of its two roads: XMPP, or a
// request to "/command.cgi" at the local address and port its heartbeat
// reported. Records every command with its outcome. Main thread; owned by
// StationService.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

struct Account;
class StationClient;
class StationRegistry;
class XmppService;

class CommandChannels : public QObject {
    Q_OBJECT
public:
    enum class Road { Xmpp, Http };
    using Done = std::function<void(bool sent, const QString& detail)>;

    CommandChannels(
        StationRegistry& stations, XmppService& xmpp, StationClient& client, QObject* parent = nullptr);

    // `password` is only used on the HTTP road, for a station that asks for it.
    void send(const Account& account, const QString& message, Road road, const QString& password, Done done,
        bool record = true);

    static QString roadName(Road road)
    {
        return road == Road::Xmpp ? QStringLiteral("xmpp") : QStringLiteral("http");
    }

private:
    StationRegistry& stations;
    XmppService& xmpp;
    StationClient& client;

    void finish(const QString& cameraId, const QString& message, Road road, bool record, bool sent,
        const QString& detail, const Done& done);
};
