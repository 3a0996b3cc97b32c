// The station's XMPP session: signs in as user@domain/camera-id, keeps its
// presence, and posts incoming message bodies (NOTIF_XMPP_MSG) and its
// availability (NOTIF_XMPP_STAT) on the bus; NOTIF_XMPP_SIGN_IN_AGAIN ends a
// stop after another client took the address. Main thread; owned by MainController.
#pragma once

#include "platform/Platform.h"
#include "platform/RepeatedFailure.h"
#include "platform/xmpp/XmppReconnector.h"
#include "platform/xmpp/XmppStream.h"
#include "remote/JabberApi.h"

#include <QObject>

#include <memory>
#include <optional>

class Jabber : public QObject, public JabberApi {
    Q_OBJECT
public:
    Jabber(const Platform& platform, std::unique_ptr<XmppStream> stream);
    ~Jabber() override;

    void setServerDetails(const ServerDetails& details) override { this->details = details; }
    void startJabber() override;
    void signIn();
    void goOnline() override;
    void goOffline() override;
    // A one-off check (--diagnose) signs in once: no retries, and none announced.
    void setRetrying(bool on) { retrying = on; }

    XmppStream& stream() const { return *xmppStream; }
    XmppReconnector& reconnector() const { return *reconnection; }
    const std::optional<XmppAddress>& jid() const { return address; }
    const ServerDetails& serverDetails() const { return details; }
    // Authenticated, and the stream not lost since.
    bool signedIn() const { return sessionSignedIn; }

private:
    Platform platform;
    std::unique_ptr<XmppStream> xmppStream;
    std::unique_ptr<XmppReconnector> reconnection;
    std::optional<XmppAddress> address;
    ServerDetails details;
    bool sessionSignedIn = false;
    // A lost session is told once at the info level and once when it is back;
    // the reconnector's attempts in between are its own.
    RepeatedFailure losses;
    bool retrying = true;

    QString password() const;
    void postStatus(bool available);
    void postError();
    void didConnect();
    void didAuthenticate();
    void didNotAuthenticate();
    void didReceiveMessage(const XmppMessage& message);
    // Posts a command message's body on the bus; sends nothing over XMPP.
    void postCommand(const XmppMessage& message);
    bool isFromService(const XmppMessage& message) const;
    void didReceiveError(const QString& element);
    void didDisconnect();
    void didDetectAccidentalDisconnect();
    void sessionLost();
    // Logs each reconnection attempt.
    void announceReconnect();
};
