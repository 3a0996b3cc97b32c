// The XMPP client stream behind a seam: connect, authenticate, send presence,
// and the events a session reacts to, all on the main thread. Owned by its
// session; production over QXmpp (QXmppClientStream), tests use a fake.
#pragma once

#include "platform/xmpp/XmppAddress.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

struct XmppMessage {
    QString from;
    QString type;
    // The text of the first "body" child; empty when there is none.
    QString body;
    // The whole stanza, for the log.
    QString xml;
};

enum class XmppPresence { Available, Unavailable };

class XmppStream : public QObject {
    Q_OBJECT
public:
    // The stream errors the session tells apart.
    enum class Condition { Conflict, NotAuthorized, Other };
    // Why a stream or an attempt ended.
    enum class Loss {
        // Connection refused or lost, time-out, host name not found: trying again may succeed.
        Network,
        // The server offers no TLS, or it ended the stream with an error:
        // trying again would meet the same.
        Rejected,
        // The server's certificate failed verification. Never accepted, but
        // tried again later: a clock set late or a renewed certificate mends it.
        Certificate,
    };
    Q_ENUM(Loss)
    // What the last attempt or session ended on, for the user.
    enum class Failure {
        None,
        Network,
        Certificate,
        // The certificate is not valid yet or no longer: the clock may be wrong.
        CertificateTime,
        Password,
        // The account has no password here, so none was sent: the server
        // had nothing to judge.
        NoPassword,
        Conflict,
        Other,
    };
    using PasswordSource = std::function<QString()>;

    using QObject::QObject;

    virtual void setHostName(const QString& host) = 0;
    // Nothing leaves the stream without an own address: connecting then fails at once.
    virtual void setMyJid(const std::optional<XmppAddress>& jid) = 0;
    virtual std::optional<XmppAddress> myJid() const = 0;
    // Asked for the account password at the start of every connection attempt.
    virtual void setPasswordSource(PasswordSource source) = 0;

    // Open and negotiated (connected, ready to authenticate or authenticated).
    virtual bool isConnected() const = 0;
    // An attempt is under way and the stream is not open yet.
    virtual bool isConnecting() const = 0;
    virtual bool isAuthenticated() const = 0;
    virtual bool isSecure() const = 0;

    // False with a description when the attempt cannot even start (no own
    // address, already connecting); otherwise the outcome arrives as events.
    virtual bool connectToServer(QString* error) = 0;
    // For an open stream that is not authenticated yet; same convention. A
    // stream that authenticates while connecting (with the password from its
    // source) reports `connected` already authenticated and needs no call.
    virtual bool authenticate(const QString& password, QString* error) = 0;
    // False (nothing sent) when the stream is not open.
    virtual bool sendPresence(XmppPresence presence) = 0;
    // Ends the stream or the attempt at once, without waiting on a server
    // that may be gone (after the machine slept); `disconnected(Network)`
    // follows before it returns. Nothing happens when there is neither.
    virtual void dropConnection() = 0;
    // Why the last attempt or session ended, in words a user can act on;
    // empty when it is not known.
    virtual QString lastError() const { return {}; }
    virtual Failure lastFailure() const { return Failure::None; }

signals:
    void connected();
    void authenticated();
    // Ends the attempt: no `disconnected` follows for it.
    void authenticationRefused();
    void messageReceived(const XmppMessage& message);
    // `element` is the error element as text, for the log.
    void streamError(XmppStream::Condition condition, const QString& element);
    // An open stream closed, or an attempt ended without a session.
    void disconnected(XmppStream::Loss loss);
};
