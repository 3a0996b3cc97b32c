/*
 * Runs the station's XMPP session: signs in with the stored account, announces presence, and
 * passes message bodies from the service on to the notification bus. The stream's signals drive
 * it: connected leads to authentication, authenticated to going online, and a loss or refusal to
 * an offline status. The reconnector watches the same stream and decides on retries, asking this
 * class before an attempt and telling it when a decision is settled, which is when the error is
 * posted. sessionSignedIn ties the handlers together, so that one lost session is logged once.
 */
#include "remote/Jabber.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"

// Some log lines keep the operation names the station has always logged:
// postCommand logs as didReceiveMessage, announceReconnect as
// shouldAttemptReconnect.

namespace {
QString failureName(XmppStream::Failure failure)
{
    switch (failure) {
    case XmppStream::Failure::Network:
        return QStringLiteral("network");
    case XmppStream::Failure::Certificate:
        return QStringLiteral("certificate");
    case XmppStream::Failure::CertificateTime:
        return QStringLiteral("certificateTime");
    case XmppStream::Failure::Password:
        return QStringLiteral("password");
    case XmppStream::Failure::NoPassword:
        return QStringLiteral("noPassword");
    case XmppStream::Failure::Conflict:
        return QStringLiteral("conflict");
    case XmppStream::Failure::Other:
        return QStringLiteral("other");
    // None leaves the switch and gives an empty text, so the posted reason is empty when the
    // stream names no failure.
    case XmppStream::Failure::None:
        break;
    }
    return {};
}
} // namespace

Jabber::Jabber(const Platform& platform, std::unique_ptr<XmppStream> stream)
    : platform(platform)
    , xmppStream(std::move(stream))
    , losses(platform.scheduler, QStringLiteral("Jabber: the XMPP session"))
{
    // The settings are read when the stream asks, so a password stored since the last attempt is
    // used without setting the source again.
    xmppStream->setPasswordSource([this] { return password(); });
    // The session's own handlers first, so a loss posts "disconnected" before
    // the reconnect facility reports it as accidental.
    connect(xmppStream.get(), &XmppStream::connected, this, &Jabber::didConnect);
    connect(xmppStream.get(), &XmppStream::authenticated, this, &Jabber::didAuthenticate);
    connect(xmppStream.get(), &XmppStream::authenticationRefused, this, &Jabber::didNotAuthenticate);
    connect(xmppStream.get(), &XmppStream::messageReceived, this, &Jabber::didReceiveMessage);
    connect(xmppStream.get(), &XmppStream::streamError, this,
        [this](XmppStream::Condition, const QString& element) { didReceiveError(element); });
    connect(xmppStream.get(), &XmppStream::disconnected, this, &Jabber::didDisconnect);

    reconnection = std::make_unique<XmppReconnector>(*xmppStream, platform.scheduler);
    reconnection->setTimerInterval(XmppReconnector::defaultInterval);
    // The reconnector asks this before an attempt. Answering no holds it back when retries are not
    // wanted, and the attempt is logged only when the answer is yes.
    reconnection->setReconnectQuery([this] {
        if (!retrying)
            return false;
        announceReconnect();
        return true;
    });
    connect(reconnection.get(), &XmppReconnector::accidentalDisconnect, this,
        &Jabber::didDetectAccidentalDisconnect);
    // Said once the reconnector knows whether and when it tries again.
    connect(reconnection.get(), &XmppReconnector::decided, this, &Jabber::postError);
    platform.bus.addObserver(
        this, Keys::NOTIF_XMPP_SIGN_IN_AGAIN, [this](const Notification&) { reconnection->signInAgain(); });
    // A stream from before the sleep may be half dead; a one-off check has no retries to hurry.
    platform.bus.addObserver(this, Keys::SYSTEM_DID_WAKE, [this](const Notification&) {
        if (retrying)
            reconnection->reconnectNow();
    });
}

Jabber::~Jabber()
{
    // The bus lambdas use the reconnector, so they are removed before it is destroyed.
    platform.bus.removeObserver(this);
    // The reconnector watches the stream: it goes first.
    reconnection.reset();
    // Members are destroyed before the QObject base would cut these connections. Without this
    // line, a signal sent while the stream is being torn down would run a handler on a partly
    // destroyed session.
    xmppStream->disconnect(this);
}

QString Jabber::password() const
{
    return platform.settings.text(Keys::SETTS_PASSWORD);
}

void Jabber::postStatus(bool available)
{
    // The bool becomes the notification's object, which CommandProtocol reads for the online flag,
    // the lamp and the status panel.
    platform.bus.post(Keys::NOTIF_XMPP_STAT, available, this);
}

void Jabber::postError()
{
    const QString error = xmppStream->lastError();
    // Without a description there is nothing to tell the user, so no notification goes out.
    if (error.isEmpty())
        return;
    // The delay is cut to whole seconds, so 10000 ms is posted as 10 and 2500 ms as 2. Zero stands
    // both for no planned attempt and for a session that does not retry.
    const auto retry
        = retrying ? std::chrono::duration_cast<std::chrono::seconds>(reconnection->retryDelay()).count() : 0;
    platform.bus.post(Keys::NOTIF_XMPP_ERROR,
        QVariantMap { { QStringLiteral("error"), error }, { QStringLiteral("retrySeconds"), int(retry) },
            { QStringLiteral("backingOff"), retrying && reconnection->isBackingOff() },
            { QStringLiteral("reason"), failureName(xmppStream->lastFailure()) } },
        this);
}

void Jabber::startJabber()
{
    // Host and address must be set before signIn: a stream without an own address refuses to
    // connect.
    xmppStream->setHostName(details.xmppDomain);
    const QString jidString
        = QStringLiteral("%1@%2").arg(platform.settings.text(Keys::SETTS_USERNAME), details.xmppDomain);
    Log::warning(QStringLiteral("Jabber: startJabber: jidString - %1.").arg(LogSafe::text(jidString)));
    address = XmppAddress::make(jidString, platform.settings.text(Keys::SETTS_CAM_ID));
    xmppStream->setMyJid(address);
    signIn();
}

void Jabber::signIn()
{
    Log::warning(QStringLiteral("Jabber: signIn"));
    QString error;
    // An open stream needs only the password; otherwise a connection is started and didConnect
    // carries on from there. The return value says whether the step could begin, not whether
    // sign-in succeeded; that arrives later as signals.
    const bool started = xmppStream->isConnected() ? xmppStream->authenticate(password(), &error)
                                                   : xmppStream->connectToServer(&error);
    if (!started)
        Log::warning(QStringLiteral("Jabber: signIn: Error - %1.").arg(LogSafe::text(error)));
}

void Jabber::goOnline()
{
    // Presence is sent before the status is posted, so observers hear of being online after the
    // server has been told.
    xmppStream->sendPresence(XmppPresence::Available);
    postStatus(true);
}

void Jabber::goOffline()
{
    xmppStream->sendPresence(XmppPresence::Unavailable);
    postStatus(false);
}

void Jabber::postCommand(const XmppMessage& message)
{
    Log::verbose(QStringLiteral("Jabber: didReceiveMessage: Msg = %1").arg(LogSafe::text(message.body)));
    // CommandProtocol observes this notification and runs the body as a command, so the sender
    // check in didReceiveMessage has to come first.
    platform.bus.post(Keys::NOTIF_XMPP_MSG, message.body, this);
}

void Jabber::didConnect()
{
    Log::verbose(
        QStringLiteral("Jabber: didConnect: connected, secure = %1").arg(xmppStream->isSecure() ? 1 : 0));
    // A stream can authenticate while it connects, using the password source; sending the password
    // again would then be a second, needless sign-in.
    if (xmppStream->isAuthenticated())
        return;
    QString error;
    if (!xmppStream->authenticate(password(), &error))
        Log::warning(
            QStringLiteral("Jabber: didConnect: authentication failed - %1.").arg(LogSafe::text(error)));
}

void Jabber::didAuthenticate()
{
    Log::verbose(QStringLiteral("Jabber: didAuthenticate: authentication succeeded"));
    // Arms sessionLost: from here a disconnect counts as the loss of a session and not as a failed
    // attempt.
    sessionSignedIn = true;
    losses.succeeded();
    goOnline();
}

void Jabber::didNotAuthenticate()
{
    // Cleared directly and not through sessionLost, because a refusal is not a lost connection and
    // should not be logged as one.
    sessionSignedIn = false;
    // An empty password the keyring never gave is not the user's mistake, and
    // no password at all is nothing the server judged.
    const bool noPassword
        = password().isEmpty() || xmppStream->lastFailure() == XmppStream::Failure::NoPassword;
    // The keyring matters only when there was no password. With a password sent and refused, the
    // last branch applies whatever state the keyring is in.
    if (noPassword && platform.settings.secretStoreUnavailable())
        Log::warning(QStringLiteral("Jabber: didNotAuthenticate: authentication failed, no password is "
                                    "available: the keyring could not be reached"));
    else if (noPassword)
        Log::warning(QStringLiteral("Jabber: didNotAuthenticate: authentication failed, no password is "
                                    "available: sign in again"));
    else
        Log::warning(QStringLiteral(
            "Jabber: didNotAuthenticate: authentication failed, invalid user name or password"));
    // No disconnected signal follows a refusal, so the offline status has to be posted here or
    // observers would never hear of it.
    postStatus(false);
}

void Jabber::didReceiveMessage(const XmppMessage& message)
{
    Log::verbose(QStringLiteral("Jabber: didReceiveMessage: message = %1").arg(LogSafe::text(message.xml)));
    // Stanzas without text carry no command. They are dropped before the sender check, so they
    // cause no warning about a foreign domain.
    if (message.body.isEmpty())
        return;
    if (!isFromService(message)) {
        Log::warning(
            QStringLiteral("Jabber: didReceiveMessage: ignored a message from %1, which is not on the "
                           "service's domain %2.")
                .arg(LogSafe::text(message.from), LogSafe::text(details.xmppDomain)));
        return;
    }
    postCommand(message);
}

// Commands come only from the service. A stanza without a sender comes from
// our own server, on the service's domain.
bool Jabber::isFromService(const XmppMessage& message) const
{
    // An absent sender is replaced by the service's domain, so both cases pass through the one
    // check below.
    const QString domain = message.from.isEmpty() ? details.xmppDomain : XmppAddress::domainOf(message.from);
    return XmppAddress::isWithin(domain, details.xmppDomain);
}

void Jabber::didReceiveError(const QString& element)
{
    // Logging is all that happens here; the session's state changes when the stream reports its
    // end, and the reconnector follows stream errors itself.
    Log::error(QStringLiteral("Jabber: didReceiveError: %1.").arg(LogSafe::text(element)));
}

void Jabber::didDisconnect()
{
    Log::verbose(QStringLiteral("Jabber: didDisconnect: disconnected from the server"));
    // This handler also runs when an attempt ended without a session. sessionLost then does
    // nothing, but the offline status is still posted.
    sessionLost();
    postStatus(false);
}

void Jabber::didDetectAccidentalDisconnect()
{
    Log::verbose(QStringLiteral("Jabber: didDetectAccidentalDisconnect: accidental disconnect detected"));
    // didDisconnect has normally run already for the same loss, so this call finds the flag
    // cleared and logs nothing more. The status is posted again, which observers must tolerate.
    sessionLost();
    postStatus(false);
}

// Both signs of one loss come here; it is told once.
void Jabber::sessionLost()
{
    // After one sign-in, the first call logs the loss and clears the flag and the second returns
    // here. Failed retries in between also return here, until didAuthenticate sets the flag again.
    if (!sessionSignedIn)
        return;
    sessionSignedIn = false;
    losses.failed(Log::Flag::Warning, QStringLiteral("Jabber: the connection to the XMPP server was lost"));
}

void Jabber::announceReconnect()
{
    // Reached from the reconnect query just before it answers yes, so the line precedes the
    // attempt in the log.
    Log::verbose(QStringLiteral("Jabber: shouldAttemptReconnect: attempting to reconnect"));
}
