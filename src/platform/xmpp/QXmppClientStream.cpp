/*
 * Runs one connection attempt at a time and turns what QXmpp reports about it into the signals of
 * XmppStream. connectToServer() resets the attempt's state and starts the watchdog, and the client
 * connects once the trust list is there. The failure handlers note the cause in loss, failure and
 * failureKind, and the first cause with a kind wins over a later socket error. endAttempt() then
 * closes the attempt and reports it once. Causes are therefore recorded before anything that may
 * end the attempt.
 */
#include "platform/xmpp/QXmppClientStream.h"

#include "platform/Configuration.h"
#include "platform/Log.h"
#include "platform/xmpp/FirstBodyMessages.h"
#include "platform/xmpp/StanzaSizeGuard.h"

#include <QBuffer>
#include <QSslConfiguration>
#include <QSslError>
#include <QXmlStreamWriter>
#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppLogger.h>
#include <QXmppMessage.h>
#include <QXmppPresence.h>

namespace {
// No default case, so a value outside the enum falls through to the null string at the end.
QString typeText(QXmppMessage::Type type)
{
    switch (type) {
    case QXmppMessage::Error:
        return QStringLiteral("error");
    case QXmppMessage::Normal:
        return QStringLiteral("normal");
    case QXmppMessage::Chat:
        return QStringLiteral("chat");
    case QXmppMessage::GroupChat:
        return QStringLiteral("groupchat");
    case QXmppMessage::Headline:
        return QStringLiteral("headline");
    }
    return {};
}

// Writes the parsed message out again as XML, so the text is QXmpp's rendering of the stanza and
// not the bytes as they arrived.
QString stanzaText(const QXmppMessage& message)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    message.toXml(&writer);
    return QString::fromUtf8(buffer.data());
}

// QXmpp reports stream errors as stanza conditions; name the ones it maps.
QString streamErrorElement(QXmppStanza::Error::Condition condition)
{
    QString name;
    switch (condition) {
    case QXmppStanza::Error::Conflict:
        name = QStringLiteral("conflict");
        break;
    case QXmppStanza::Error::NotAuthorized:
        name = QStringLiteral("not-authorized");
        break;
    case QXmppStanza::Error::InternalServerError:
        name = QStringLiteral("internal-server-error");
        break;
    case QXmppStanza::Error::PolicyViolation:
        name = QStringLiteral("policy-violation");
        break;
    // streamFailed() reads this same condition as a server shutting down, hence the element name.
    case QXmppStanza::Error::ServiceUnavailable:
        name = QStringLiteral("system-shutdown");
        break;
    default:
        name = QStringLiteral("undefined-condition");
        break;
    }
    return QStringLiteral("<stream:error><%1 xmlns=\"urn:ietf:params:xml:ns:xmpp-streams\"/></stream:error>")
        .arg(name);
}

// Kept apart from other certificate errors because they can come from a wrong clock on this side;
// certificateFailed() reports them as CertificateTime.
bool isTimeError(QSslError::SslError error)
{
    return error == QSslError::CertificateNotYetValid || error == QSslError::CertificateExpired;
}

bool isTlsFailure(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError
        || error == QAbstractSocket::SslInvalidUserDataError;
}
} // namespace

// The size guard looks up the client's socket while it is built, so the client has to be
// initialised before it. The trust list starts loading here, well ahead of the first attempt.
QXmppClientStream::QXmppClientStream(const Configuration& config, Scheduler& scheduler, QObject* parent)
    : XmppStream(parent)
    , port(config.xmppPort)
    , scheduler(scheduler)
    , trust(config.xmppCaFile)
    , logger(std::make_unique<QXmppLogger>())
    , client(std::make_unique<QXmppClient>())
    , sizeGuard(std::make_unique<StanzaSizeGuard>(*client, maxStanzaBytes, [this] { stanzaTooLarge(); }))
{
    // QXmpp says why it gives up only in its log; warnings are enough for that.
    logger->setLoggingType(QXmppLogger::SignalLogging);
    logger->setMessageTypes(QXmppLogger::WarningMessage);
    client->setLogger(logger.get());
    connect(logger.get(), &QXmppLogger::message, this,
        [this](QXmppLogger::MessageType, const QString& text) { qxmppWarning(text); });
    connect(client.get(), &QXmppClient::connected, this, &QXmppClientStream::clientConnected);
    connect(client.get(), &QXmppClient::disconnected, this, &QXmppClientStream::endAttempt);
    connect(client.get(), &QXmppClient::error, this, [this](QXmppClient::Error error) {
        // Errors other than a stream error go to connectionFailed(), which needs to know whether
        // the socket's own error is the cause.
        if (error == QXmppClient::XmppStreamError)
            streamFailed();
        else
            connectionFailed(error == QXmppClient::SocketError);
    });
    // The client owns its extensions.
    client->addExtension(new FirstBodyMessages(
        [this](const QXmppMessage& message, const QString& body) { clientMessage(message, body); }));
    connect(client.get(), &QXmppClient::sslErrors, this, &QXmppClientStream::certificateFailed);
}

QXmppClientStream::~QXmppClientStream()
{
    // No events while the client closes its socket on the way out.
    sizeGuard.reset();
    client->disconnect(this);
    logger->disconnect(this);
    client->setLogger(nullptr);
}

bool QXmppClientStream::isConnected() const
{
    return client->isConnected();
}

// Both are asked, so a session that was signed in but has lost its socket does not count.
bool QXmppClientStream::isAuthenticated() const
{
    return client->isConnected() && client->isAuthenticated();
}

// True means only that an attempt has started; its outcome comes later through the signals. The
// early refusals leave the state of an earlier attempt, lastError() included, untouched.
bool QXmppClientStream::connectToServer(QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!ownJid)
        return fail(QStringLiteral("The stream has no valid own address"));
    if (hostName.isEmpty())
        return fail(QStringLiteral("The stream has no host name"));
    // attemptActive stays set for the whole signed-in session, not just while connecting, until
    // endAttempt() clears it.
    if (attemptActive)
        return fail(QStringLiteral("The stream is already connecting or connected"));

    QXmppConfiguration configuration;
    configuration.setHost(hostName);
    configuration.setPort(port);
    configuration.setDomain(ownJid->domain);
    configuration.setUser(ownJid->local);
    configuration.setResource(ownJid->resource);
    // The source is asked anew for each attempt, so a changed password takes effect at the next
    // one. An empty answer does not stop the attempt; passwordGiven lets streamFailed() tell a
    // refused password from a missing one.
    const QString password = passwordSource ? passwordSource() : QString();
    passwordGiven = !password.isEmpty();
    configuration.setPassword(password);
    configuration.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
    configuration.setIgnoreSslErrors(false);
    configuration.setUseNonSASLAuthentication(false);
    // XmppReconnector decides when to connect again; a second mechanism inside QXmpp would start
    // connections that attemptActive knows nothing of.
    configuration.setAutoReconnectionEnabled(false);
    configuration.setAutoAcceptSubscriptions(false);
    // QXmpp counts these in whole seconds.
    configuration.setKeepAliveInterval(static_cast<int>(keepAliveInterval.count()));
    configuration.setKeepAliveTimeout(static_cast<int>(keepAliveTimeout.count()));

    attemptActive = true;
    refused = false;
    // Network is the starting assumption, so a plain disconnected() with no reported cause counts
    // as a loss worth retrying.
    loss = Loss::Network;
    failure.clear();
    failureKind = Failure::None;
    // If attempt 1 times out while the list is being read and attempt 2 starts, both callbacks are
    // waiting. The first finds 1 != 2 and returns, and only the second connects.
    const int attempt = ++attemptNumber;
    watchdog = scheduler.singleShot(loginTimeout, [this] { loginTimedOut(); });
    trust.whenReady([this, attempt, configuration](const QList<QSslCertificate>& trusted) mutable {
        // The attempt may have ended (watchdog) while the trust list was read.
        if (!attemptActive || attempt != attemptNumber)
            return;
        // The list is complete by now; it is put into the callback's own copy of the
        // configuration, which is why the lambda is mutable.
        configuration.setCaCertificates(trusted);
        // QXmpp always sends an initial presence once the session is up; say which.
        client->connectToServer(configuration, QXmppPresence(QXmppPresence::Available));
    });
    return true;
}

bool QXmppClientStream::authenticate(const QString&, QString* error)
{
    // QXmpp authenticates while connecting, with the password of the attempt.
    if (isAuthenticated())
        return true;
    if (error)
        *error = QStringLiteral("The stream is not connected");
    return false;
}

bool QXmppClientStream::sendPresence(XmppPresence presence)
{
    if (!client->isConnected())
        return false;
    // sendPacket, not setClientPresence: that one also connects or disconnects.
    return client->sendPacket(QXmppPresence(
        presence == XmppPresence::Available ? QXmppPresence::Available : QXmppPresence::Unavailable));
}

// Runs the success path: the watchdog is stopped before the signals go out, and connected() comes
// before authenticated(). An early report is ignored and leaves the watchdog running.
void QXmppClientStream::clientConnected()
{
    // QXmpp may report a connection before the session is authenticated.
    if (!client->isAuthenticated())
        return;
    watchdog.reset();
    emit connected();
    emit authenticated();
}

void QXmppClientStream::connectionFailed(bool bySocket)
{
    // The socket's error that follows a certificate failure or a stream
    // error says less than what came first.
    if (failureKind != Failure::None) {
        // Ends the attempt with the loss and text already recorded, for instance Loss::Certificate
        // from certificateFailed().
        endAttempt();
        return;
    }
    // A failed TLS handshake means the server was reached, so it counts as a rejection and not as
    // a network loss. The reconnector does not retry a first sign-in after that.
    if (bySocket && isTlsFailure(client->socketError()))
        loss = Loss::Rejected;
    // loss may also be Rejected already: streamFailed() sets it for a policy violation, say, but
    // leaves failureKind at None, so that case arrives here and becomes Other.
    failureKind = loss == Loss::Rejected ? Failure::Other : Failure::Network;
    // A socket error (server down or gone) often comes without a
    // disconnected(); a keep-alive time-out closes the stream too.
    const QString reason = client->socketErrorString().toLower();
    // Only a socket error before sign-in reads as "cannot connect"; one after sign-in, or a
    // keep-alive time-out, reads as a lost connection.
    failure = bySocket && !client->isAuthenticated()
        ? QStringLiteral("cannot connect to %1:%2 (%3)").arg(hostName).arg(port).arg(reason)
        : QStringLiteral("lost the connection to %1:%2 (%3)").arg(hostName).arg(port).arg(reason);
    endAttempt();
}

// Records and announces the cause but does not end the attempt; that is left to the disconnected()
// or socket error that follows.
void QXmppClientStream::streamFailed()
{
    const QXmppStanza::Error::Condition condition = client->xmppStreamError();
    // Not-authorized counts as a refused login only before sign-in; afterwards it is handled like
    // other stream errors.
    if (condition == QXmppStanza::Error::NotAuthorized && !client->isAuthenticated()) {
        // A refusal of no password says nothing about the account's password.
        failure = passwordGiven
            ? QStringLiteral("the server at %1 refused the account's user name or password").arg(hostName)
            : QStringLiteral("no account password is available, so none was sent: sign in again");
        failureKind = passwordGiven ? Failure::Password : Failure::NoPassword;
        // Makes endAttempt() finish without disconnected(), so listeners hear of the refusal
        // through authenticationRefused() alone and plan no retry for it.
        refused = true;
        emit authenticationRefused();
        return;
    }
    // A server shutting down will take the stream again once it is back.
    if (condition != QXmppStanza::Error::ServiceUnavailable)
        loss = Loss::Rejected;
    if (condition == QXmppStanza::Error::Conflict) {
        failure = QStringLiteral("another client signed in with this camera's address");
        failureKind = Failure::Conflict;
    }
    emit streamError(condition == QXmppStanza::Error::Conflict ? Condition::Conflict : Condition::Other,
        streamErrorElement(condition));
}

// Only records the cause. The socket error that follows reaches connectionFailed(), which sees
// failureKind set and ends the attempt with Loss::Certificate.
void QXmppClientStream::certificateFailed(const QList<QSslError>& errors)
{
    loss = Loss::Certificate;
    failureKind = Failure::Certificate;
    QStringList texts;
    for (const QSslError& error : errors) {
        texts << error.errorString();
        // One time error among several is enough: an expired certificate that is also self-signed
        // gives CertificateTime, whichever comes first.
        if (isTimeError(error.error()))
            failureKind = Failure::CertificateTime;
    }
    const QString joined = texts.join(QStringLiteral("; "));
    Log::error(QStringLiteral("QXmppClientStream: sslErrors: %1").arg(joined));
    // The two-argument arg() fills both places in one pass, so a percent sign in the error text is
    // not taken for a marker.
    failure = QStringLiteral("the certificate of the server at %1 failed verification (%2)")
                  .arg(hostName, joined.toLower());
}

void QXmppClientStream::clientMessage(const QXmppMessage& message, const QString& firstBody)
{
    emit messageReceived(
        XmppMessage { message.from(), typeText(message.type()), firstBody, stanzaText(message) });
}

// The match depends on QXmpp's own wording, as this case is told apart by its log text. It sets
// the cause only; the attempt ends by the client's later signal.
void QXmppClientStream::qxmppWarning(const QString& text)
{
    if (text.contains(QLatin1String("TLS is required"))) {
        loss = Loss::Rejected;
        failure = QStringLiteral("the server at %1 offers no TLS").arg(hostName);
        failureKind = Failure::Other;
        Log::error(QStringLiteral(
            "QXmppClientStream: connectToServer: the server at %1 offers no TLS; connection refused")
                       .arg(hostName));
    } else {
        Log::verbose(QStringLiteral("QXmppClientStream: %1").arg(text));
    }
}

void QXmppClientStream::loginTimedOut()
{
    if (!attemptActive || isAuthenticated())
        return;
    Log::warning(
        QStringLiteral("QXmppClientStream: connectToServer: not signed in after %1 seconds, attempt aborted")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(loginTimeout).count()));
    // Set before the client is told to disconnect, because its disconnected() signal may run
    // endAttempt() within that call.
    failure = QStringLiteral("%1:%2 did not complete the sign-in within %3 s")
                  .arg(hostName)
                  .arg(port)
                  .arg(std::chrono::duration_cast<std::chrono::seconds>(loginTimeout).count());
    failureKind = Failure::Network;
    client->disconnectFromServer();
    // Needed when the client never began to connect, as while the trust list is still being read,
    // and so sends no signal. If the signal did come, this second call returns at once.
    endAttempt();
}

// Called by the size guard from inside its socket reader. With the cap at 64 * 1024 = 65536 bytes,
// the text below says 64 KiB.
void QXmppClientStream::stanzaTooLarge()
{
    Log::warning(QStringLiteral("QXmppClientStream: stanzaTooLarge: the server sent more than %1 bytes "
                                "without completing a stanza; the stream is closed")
                     .arg(maxStanzaBytes));
    if (!attemptActive)
        return;
    failure = QStringLiteral("the server at %1 sent a stanza larger than %2 KiB; the stream was closed")
                  .arg(hostName)
                  .arg(maxStanzaBytes / 1024);
    failureKind = Failure::Network;
    // Network, so the reconnector treats this like a lost line and tries again.
    loss = Loss::Network;
    client->disconnectFromServer();
    sizeGuard->dropConnection();
    endAttempt();
}

// disconnected() has been emitted by the time this returns, and XmppReconnector::reconnectNow()
// relies on that to connect again straight away.
void QXmppClientStream::dropConnection()
{
    if (!attemptActive)
        return;
    Log::verbose(QStringLiteral("QXmppClientStream: dropConnection: the stream is dropped to connect again"));
    failure = QStringLiteral("the connection to %1:%2 was dropped to connect again").arg(hostName).arg(port);
    failureKind = Failure::Network;
    loss = Loss::Network;
    client->disconnectFromServer();
    sizeGuard->dropConnection();
    endAttempt();
}

// The one place an attempt ends. Several signals may report the same end, and the check on
// attemptActive lets only the first through.
void QXmppClientStream::endAttempt()
{
    if (!attemptActive)
        return;
    // Cleared before the signal, so a slot may call connectToServer() from within disconnected()
    // without being turned away.
    attemptActive = false;
    watchdog.reset();
    if (refused) {
        refused = false;
        return;
    }
    emit disconnected(loss);
}
