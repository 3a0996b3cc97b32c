#include "AccountPasswordChecker.h"

#include "AccountStore.h"

#include "platform/Log.h"

AccountPasswordChecker::AccountPasswordChecker(const AccountStore& accountStore)
    : accounts(accountStore)
{
}

QXmppPasswordReply* AccountPasswordChecker::checkPassword(const QXmppPasswordRequest& request)
{
    // The server takes the reply and deletes it once it has finished.
    auto* reply = new QXmppPasswordReply;
    const bool known = accounts.signIn(request.username(), request.password()) != nullptr;
    if (!known)
        Log::warning(
            QStringLiteral("XmppService: checkPassword: refused sign-in of %1").arg(request.username()));
    reply->setError(known ? QXmppPasswordReply::NoError : QXmppPasswordReply::AuthorizationError);
    reply->finishLater();
    return reply;
}
