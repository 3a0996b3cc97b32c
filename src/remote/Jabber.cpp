#include "remote/Jabber.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"

Jabber::Jabber(const Platform& platform, std::unique_ptr<XmppStream> stream)
    : platform(platform)
    , stream_(std::move(stream))
{
    stream_->setPasswordSource([this] { return password(); });
    // The session's own handlers first, so a loss posts "disconnected" before
    // the reconnect facility reports it as accidental.
    connect(stream_.get(), &XmppStream::connected, this, &Jabber::didConnect);
    connect(stream_.get(), &XmppStream::authenticated, this, &Jabber::didAuthenticate);
    connect(stream_.get(), &XmppStream::authenticationRefused, this, &Jabber::didNotAuthenticate);
    connect(stream_.get(), &XmppStream::messageReceived, this, &Jabber::didReceiveMessage);
    connect(stream_.get(), &XmppStream::streamError, this,
            [this](XmppStream::Condition, const QString& element) { didReceiveError(element); });
    connect(stream_.get(), &XmppStream::disconnected, this, &Jabber::didDisconnect);

    reconnector_ = std::make_unique<XmppReconnector>(*stream_, platform.scheduler);
    reconnector_->setTimerInterval(XmppReconnector::defaultInterval);
    reconnector_->setReconnectQuery([this] { return shouldAttemptReconnect(); });
    connect(reconnector_.get(), &XmppReconnector::accidentalDisconnect, this, &Jabber::didDetectAccidentalDisconnect);
}

Jabber::~Jabber()
{
    // The reconnector watches the stream: it goes first.
    reconnector_.reset();
    stream_->disconnect(this);
}

QString Jabber::password() const { return platform.settings.text(Keys::SETTS_PASSWORD); }

void Jabber::postStatus(bool available) { platform.bus.post(Keys::NOTIF_XMPP_STAT, available, this); }

void Jabber::postError()
{
    const QString error = stream_->lastError();
    if (error.isEmpty())
        return;
    const auto retry = reconnector_ && reconnector_->isActive() ? reconnector_->timerInterval().count() / 1000 : 0;
    platform.bus.post(Keys::NOTIF_XMPP_ERROR,
        QVariantMap { { QStringLiteral("error"), error }, { QStringLiteral("retrySeconds"), int(retry) } }, this);
}

void Jabber::startJabber()
{
    stream_->setHostName(details_.xmppDomain);
    const QString jidString
        = QStringLiteral("%1@%2").arg(platform.settings.text(Keys::SETTS_USERNAME), details_.xmppDomain);
    Log::warning(QStringLiteral("Jabber: startJabber: jidString - %1.").arg(jidString));
    jid_ = XmppAddress::make(jidString, platform.settings.text(Keys::SETTS_CAM_ID));
    stream_->setMyJid(jid_);
    signIn();
}

void Jabber::signIn()
{
    Log::warning(QStringLiteral("Jabber: signIn"));
    QString error;
    const bool started = stream_->isConnected() ? stream_->authenticate(password(), &error)
                                                : stream_->connectToServer(&error);
    if (!started)
        Log::warning(QStringLiteral("Jabber: signIn: Error - %1.").arg(error));
}

void Jabber::goOnline()
{
    stream_->sendPresence(XmppPresence::Available);
    postStatus(true);
}

void Jabber::goOffline()
{
    stream_->sendPresence(XmppPresence::Unavailable);
    postStatus(false);
}

void Jabber::sendMessage(const XmppMessage& message)
{
    Log::verbose(QStringLiteral("Jabber: didReceiveMessage: Msg = %1").arg(message.body));
    platform.bus.post(Keys::NOTIF_XMPP_MSG, message.body, this);
}

void Jabber::didConnect()
{
    Log::verbose(QStringLiteral("Jabber: didConnect: connected, secure = %1").arg(stream_->isSecure() ? 1 : 0));
    if (stream_->isAuthenticated())
        return;
    QString error;
    if (!stream_->authenticate(password(), &error))
        Log::warning(QStringLiteral("Jabber: didConnect: authentication failed - %1.").arg(error));
}

void Jabber::didAuthenticate()
{
    Log::verbose(QStringLiteral("Jabber: didAuthenticate: authentication succeeded"));
    connected_ = true;
    goOnline();
}

void Jabber::didNotAuthenticate()
{
    Log::warning(QStringLiteral("Jabber: didNotAuthenticate: authentication failed, invalid user name or password"));
    postError();
    postStatus(false);
}

void Jabber::didReceiveMessage(const XmppMessage& message)
{
    Log::verbose(QStringLiteral("Jabber: didReceiveMessage: message = %1").arg(message.xml));
    if (message.body.isEmpty())
        return;
    if (!isFromService(message)) {
        Log::warning(QStringLiteral("Jabber: didReceiveMessage: ignored a message from %1, which is not on the "
                                    "service's domain %2.")
                         .arg(message.from, details_.xmppDomain));
        return;
    }
    sendMessage(message);
}

// Commands come only from the service. A stanza without a sender comes from
// our own server, on the service's domain.
bool Jabber::isFromService(const XmppMessage& message) const
{
    const QString domain = message.from.isEmpty() ? details_.xmppDomain : XmppAddress::domainOf(message.from);
    return XmppAddress::isWithin(domain, details_.xmppDomain);
}

void Jabber::didReceiveError(const QString& element)
{
    Log::error(QStringLiteral("Jabber: didReceiveError: %1.").arg(element));
    postError();
}

void Jabber::didDisconnect()
{
    Log::verbose(QStringLiteral("Jabber: didDisconnect: disconnected from the server"));
    postError();
    postStatus(false);
}

void Jabber::didDetectAccidentalDisconnect()
{
    Log::verbose(QStringLiteral("Jabber: didDetectAccidentalDisconnect: accidental disconnect detected"));
    postError();
    postStatus(false);
}

bool Jabber::shouldAttemptReconnect()
{
    Log::verbose(QStringLiteral("Jabber: shouldAttemptReconnect: attempting to reconnect"));
    return true;
}
