/*
 * Decides after each end of a stream whether and when to connect again. Lost streams get a first
 * try and then a repeating timer, certificate failures get single tries at growing intervals, and
 * a conflict or refused password stops everything until signInAgain() or a new sign-in. The timers
 * all lead to attempt(), whose failures come back through the stream's signals.
 */
#include "platform/xmpp/XmppReconnector.h"

#include "platform/Log.h"

#include <algorithm>

XmppReconnector::XmppReconnector(XmppStream& stream, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , stream(stream)
    , scheduler(scheduler)
{
    connect(&stream, &XmppStream::authenticated, this, &XmppReconnector::streamAuthenticated);
    connect(&stream, &XmppStream::disconnected, this, &XmppReconnector::streamDisconnected);
    connect(&stream, &XmppStream::authenticationRefused, this, &XmppReconnector::authenticationRefused);
    connect(&stream, &XmppStream::streamError, this,
        [this](XmppStream::Condition condition, const QString&) { streamErrorReceived(condition); });
}

// Gives the planned wait between tries, not the time left; zero when nothing is planned.
std::chrono::milliseconds XmppReconnector::retryDelay() const
{
    if (isBackingOff())
        return plannedCertificateDelay;
    return isActive() ? retryInterval : std::chrono::milliseconds(0);
}

// A sign-in clears all plans and takes the certificate wait back to its first length.
void XmppReconnector::streamAuthenticated()
{
    hasAuthenticated = true;
    stopped = false;
    firstAttempt.reset();
    retryTimer.reset();
    certificateRetry.reset();
    certificateDelay = firstCertificateRetry;
}

void XmppReconnector::streamDisconnected(XmppStream::Loss loss)
{
    if (!stopped) {
        if (hasAuthenticated)
            emit accidentalDisconnect();
        // Tested first, so a certificate failure replaces a running retry timer with the slower
        // schedule.
        if (loss == XmppStream::Loss::Certificate)
            backOff();
        else if ((hasAuthenticated || firstSignInFailed(loss)) && !isActive())
            firstAttempt = scheduler.singleShot(initialDelay, [this] {
                // After initialDelay comes one try at once, then one per retryInterval; further
                // losses meanwhile do not restart the schedule.
                retryTimer = scheduler.repeating(retryInterval, [this] { attempt(); });
                attempt();
            });
    }
    emit decided();
}

// Each certificate failure waits twice as long as the one before, up to the longest wait.
void XmppReconnector::backOff()
{
    firstAttempt.reset();
    retryTimer.reset();
    // With a first wait of d, the waits are d, 2d, 4d and so on up to the cap; the planned one is
    // kept for retryDelay().
    plannedCertificateDelay = certificateDelay;
    certificateDelay = std::min(certificateDelay * 2, longestCertificateRetry);
    Log::warning(QStringLiteral("XmppReconnector: streamDisconnected: the server's certificate failed "
                                "verification, trying again in %1 seconds.")
                     .arg(std::chrono::duration_cast<std::chrono::seconds>(plannedCertificateDelay).count()));
    certificateRetry = scheduler.singleShot(plannedCertificateDelay, [this] { attempt(); });
}

// The first sign-in of the run is tried again like a lost stream, as long as
// it failed on the way to the server rather than at the server.
bool XmppReconnector::firstSignInFailed(XmppStream::Loss loss)
{
    // Reached only while no sign-in has succeeded yet, so a rejection after a successful one is
    // still retried.
    if (loss != XmppStream::Loss::Network) {
        if (isActive())
            stop(QStringLiteral("the server rejected the connection"));
        return false;
    }
    if (!isActive())
        Log::warning(
            QStringLiteral("XmppReconnector: streamDisconnected: the first sign-in did not reach the "
                           "server, trying again every %1 seconds.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(retryInterval).count()));
    return true;
}

void XmppReconnector::streamErrorReceived(XmppStream::Condition condition)
{
    if (condition == XmppStream::Condition::Conflict) {
        stop(QStringLiteral("another client signed in with the same address"));
        // Set after stop(), which clears it.
        stoppedByConflict = true;
    }
    emit decided();
}

void XmppReconnector::authenticationRefused()
{
    stop(stream.lastFailure() == XmppStream::Failure::NoPassword
            ? QStringLiteral("no password is available")
            : QStringLiteral("the server refused the password"));
    emit decided();
}

// The first reason stands: a later call changes nothing until the stop is lifted.
void XmppReconnector::stop(const QString& reason)
{
    if (stopped)
        return;
    stopped = true;
    stoppedByConflict = false;
    firstAttempt.reset();
    retryTimer.reset();
    certificateRetry.reset();
    Log::warning(QStringLiteral("XmppReconnector: stop: %1, so no reconnection is attempted.").arg(reason));
}

// Acts only after a stop; otherwise the running plan is left alone.
void XmppReconnector::signInAgain()
{
    if (!stopped)
        return;
    stopped = false;
    stoppedByConflict = false;
    Log::warning(QStringLiteral("XmppReconnector: signInAgain: signing in again as the user asked."));
    attempt();
}

void XmppReconnector::reconnectNow()
{
    // Does nothing after a stop, or when the stream has never signed in and no try is planned or
    // under way.
    if (stopped || !(hasAuthenticated || isActive() || stream.isConnecting()))
        return;
    Log::warning(QStringLiteral("XmppReconnector: reconnectNow: connecting again at once."));
    stream.dropConnection();
    // The loss just told planned its first attempt; this one goes now instead.
    firstAttempt.reset();
    retryTimer.reset();
    certificateRetry.reset();
    attempt();
}

// The repeating timer also fires during a slow attempt, so a stream that is connecting or
// connected is left alone.
void XmppReconnector::attempt()
{
    if (stopped || stream.isConnected() || stream.isConnecting())
        return;
    // A refusal here skips just this try; a repeating timer asks again next time.
    if (shouldReconnect && !shouldReconnect())
        return;
    QString error;
    if (!stream.connectToServer(&error))
        Log::warning(QStringLiteral("XmppReconnector: attempt: Error - %1.").arg(error));
}
