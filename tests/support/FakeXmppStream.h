// XmppStream for unit tests: records attempts, passwords and presences; the
// test plays the server's side by emitting the events.
#pragma once

#include "platform/xmpp/XmppStream.h"

#include <QStringList>

#include <vector>

class FakeXmppStream : public XmppStream {
    Q_OBJECT
public:
    QString hostName;
    std::optional<XmppAddress> jid;
    PasswordSource passwordSource;
    bool open = false;
    bool connecting = false;
    bool signedIn = false;
    int connectCalls = 0;
    // The password read at each connection attempt, and each one passed to authenticate.
    QStringList attemptPasswords;
    QStringList authenticatePasswords;
    // Presences written to an open stream.
    std::vector<XmppPresence> sent;

    void setHostName(const QString& host) override { hostName = host; }
    void setMyJid(const std::optional<XmppAddress>& value) override { jid = value; }
    std::optional<XmppAddress> myJid() const override { return jid; }
    void setPasswordSource(PasswordSource source) override { passwordSource = std::move(source); }
    bool isConnected() const override { return open; }
    bool isConnecting() const override { return connecting; }
    bool isAuthenticated() const override { return signedIn; }
    bool isSecure() const override { return open; }
    bool connectToServer(QString* error) override;
    bool authenticate(const QString& password, QString* error) override;
    bool sendPresence(XmppPresence presence) override;
    void dropConnection() override
    {
        ++dropCalls;
        if (open || connecting)
            drop(Loss::Network);
    }
    int dropCalls = 0;
    // As the real stream: a refusal of an attempt without a password is no verdict on one.
    Failure lastFailure() const override { return failure; }
    Failure failure = Failure::None;

    // The server's side.
    void acceptConnection();
    void acceptAuthentication();
    void refuseAuthentication();
    void receive(const XmppMessage& message) { emit messageReceived(message); }
    void receiveStreamError(Condition condition, const QString& element = QStringLiteral("<stream:error/>"))
    {
        emit streamError(condition, element);
    }
    // The connection drops or the attempt fails.
    void drop(Loss loss = Loss::Network);
};
