// Reconnects a stream lost by accident after it had authenticated: a first
// attempt shortly after, then one every interval while down, asking before
// each. A first sign-in that did not reach the server (refused, lost, timed
// out, name not found) is tried again the same way; a refused password stops
// it; so does another client signing in with the address, until the user
// asks to sign in again. A certificate that failed verification is tried again on a growing
// back-off. Main thread; owned by the session that owns the stream.
#pragma once

#include "platform/Scheduler.h"
#include "platform/xmpp/XmppStream.h"

#include <QObject>

#include <chrono>
#include <functional>

class XmppReconnector : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds initialDelay { 2000 };
    static constexpr std::chrono::milliseconds defaultInterval { 10000 };
    static constexpr std::chrono::milliseconds firstCertificateRetry { 10000 };
    static constexpr std::chrono::milliseconds longestCertificateRetry { 300000 };
    using Query = std::function<bool()>;

    XmppReconnector(XmppStream& stream, Scheduler& scheduler, QObject* parent = nullptr);

    void setTimerInterval(std::chrono::milliseconds interval) { retryInterval = interval; }
    std::chrono::milliseconds timerInterval() const { return retryInterval; }
    // Asked before every attempt; no query means yes.
    void setReconnectQuery(Query query) { shouldReconnect = std::move(query); }
    // Whether retries are scheduled.
    bool isActive() const
    {
        return (firstAttempt && firstAttempt->isValid()) || (retryTimer && retryTimer->isValid())
            || isBackingOff();
    }
    // Stopped because another client signed in with the address: only the user's word signs in again.
    bool isStoppedByConflict() const { return stopped && stoppedByConflict; }
    // Ends a stop and attempts at once; a loss after that is retried as usual.
    void signInAgain();
    // After the machine slept: drops the stream, which may be half dead, and
    // connects again at once. Nothing while stopped or before any sign-in.
    void reconnectNow();
    // The next retry waits longer than the last (the certificate failed).
    bool isBackingOff() const { return certificateRetry && certificateRetry->isValid(); }
    // How long until the next attempt (backing off) or between attempts; zero when none is planned.
    std::chrono::milliseconds retryDelay() const;

signals:
    // A stream that had authenticated was lost without being told to go.
    void accidentalDisconnect();
    // The reconnector has taken in a loss or refusal: whether and when it
    // tries again (isActive, retryDelay) is settled.
    void decided();

private:
    XmppStream& stream;
    Scheduler& scheduler;
    Query shouldReconnect;
    std::chrono::milliseconds retryInterval = defaultInterval;
    bool hasAuthenticated = false;
    // Set when reconnecting would only repeat the refusal (another client
    // took the address, or the password is refused).
    bool stopped = false;
    bool stoppedByConflict = false;
    Timer firstAttempt;
    Timer retryTimer;
    Timer certificateRetry;
    std::chrono::milliseconds certificateDelay = firstCertificateRetry;
    // The wait of the back-off retry now planned.
    std::chrono::milliseconds plannedCertificateDelay { 0 };

    void streamAuthenticated();
    void streamDisconnected(XmppStream::Loss loss);
    bool firstSignInFailed(XmppStream::Loss loss);
    void backOff();
    void streamErrorReceived(XmppStream::Condition condition);
    void authenticationRefused();
    void stop(const QString& reason);
    void attempt();
};
