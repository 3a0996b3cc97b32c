/*
 * Moves a pretend XMPP connection through its states at the test's command. connectToServer() only
 * marks an attempt as begun; the test then accepts, refuses or drops it. State is updated before
 * each signal, so a slot that queries the stream sees the new state.
 */
#include "FakeXmppStream.h"

bool FakeXmppStream::connectToServer(QString* error)
{
    // Counts refused attempts too, while attemptPasswords grows only for those that begin.
    ++connectCalls;
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!jid)
        return fail(QStringLiteral("no own address"));
    if (open || connecting)
        return fail(QStringLiteral("already connecting"));
    connecting = true;
    // Asks the source anew on each attempt; without a source an empty string is recorded.
    attemptPasswords << (passwordSource ? passwordSource() : QString());
    return true;
}

bool FakeXmppStream::authenticate(const QString& password, QString* error)
{
    if (!open) {
        if (error)
            *error = QStringLiteral("not connected");
        return false;
    }
    authenticatePasswords << password;
    return true;
}

bool FakeXmppStream::sendPresence(XmppPresence presence)
{
    if (!open)
        return false;
    sent.push_back(presence);
    return true;
}

void FakeXmppStream::acceptConnection()
{
    connecting = false;
    open = true;
    emit connected();
}

void FakeXmppStream::acceptAuthentication()
{
    signedIn = true;
    emit authenticated();
}

void FakeXmppStream::refuseAuthentication()
{
    // Without a password source the refusal counts as Failure::Password, even though the recorded
    // password is empty.
    const bool noPassword
        = passwordSource && !attemptPasswords.isEmpty() && attemptPasswords.last().isEmpty();
    failure = noPassword ? Failure::NoPassword : Failure::Password;
    emit authenticationRefused();
}

void FakeXmppStream::drop(Loss loss)
{
    connecting = false;
    open = false;
    signedIn = false;
    emit disconnected(loss);
}
