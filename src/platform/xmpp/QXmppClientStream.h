// The XMPP stream over QXmppClient (TLS required, system CAs plus an optional CA
// file, keep-alive, login watchdog); the one place QXmpp's signals are
// translated. Main thread; owned by its session.
#pragma once

#include "platform/Scheduler.h"
#include "platform/xmpp/TrustStore.h"
#include "platform/xmpp/XmppStream.h"

#include <chrono>
#include <memory>

struct Configuration;
class QXmppClient;
class QXmppLogger;
class QXmppMessage;
class QSslError;
class StanzaSizeGuard;

class QXmppClientStream : public XmppStream {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds keepAliveInterval { 20 };
    // QXmpp only notices a missing answer when the time-out is shorter than the interval.
    static constexpr std::chrono::seconds keepAliveTimeout { 10 };
    static constexpr std::chrono::milliseconds loginTimeout { 30000 };
    // The service's stanzas are a few hundred bytes; QXmpp's parsing time
    // grows with the square of an unfinished stanza, so a larger one ends the stream.
    static constexpr qint64 maxStanzaBytes = 64 * 1024;

    QXmppClientStream(const Configuration& config, Scheduler& scheduler, QObject* parent = nullptr);
    ~QXmppClientStream() override;

    void setHostName(const QString& host) override { hostName = host; }
    void setMyJid(const std::optional<XmppAddress>& jid) override { ownJid = jid; }
    std::optional<XmppAddress> myJid() const override { return ownJid; }
    void setPasswordSource(PasswordSource source) override { passwordSource = std::move(source); }

    bool isConnected() const override;
    bool isConnecting() const override { return attemptActive && !isConnected(); }
    bool isAuthenticated() const override;
    // TLS is required: QXmpp does not get as far as a session without it.
    bool isSecure() const override { return isAuthenticated(); }

    bool connectToServer(QString* error) override;
    bool authenticate(const QString& password, QString* error) override;
    bool sendPresence(XmppPresence presence) override;
    void dropConnection() override;
    QString lastError() const override { return failure; }
    Failure lastFailure() const override { return failureKind; }

private:
    const int port;
    Scheduler& scheduler;
    TrustStore trust;
    QString hostName;
    std::optional<XmppAddress> ownJid;
    PasswordSource passwordSource;
    std::unique_ptr<QXmppLogger> logger;
    std::unique_ptr<QXmppClient> client;
    std::unique_ptr<StanzaSizeGuard> sizeGuard;
    bool attemptActive = false;
    bool refused = false;
    // Whether the attempt had a password to send.
    bool passwordGiven = false;
    // What ended the current attempt, reported with `disconnected`.
    Loss loss = Loss::Network;
    QString failure;
    Failure failureKind = Failure::None;
    // Tells a late trust list which attempt it was read for.
    int attemptNumber = 0;
    Timer watchdog;

    void clientConnected();
    // QXmpp's error signal, by kind: the connection failed or was lost (by a
    // socket error, or else a keep-alive time-out), or the server ended the stream.
    void connectionFailed(bool bySocket);
    void streamFailed();
    void certificateFailed(const QList<QSslError>& errors);
    void clientMessage(const QXmppMessage& message, const QString& firstBody);
    void qxmppWarning(const QString& text);
    void loginTimedOut();
    void stanzaTooLarge();
    void endAttempt();
};
