// Checks the plain password of an XMPP sign-in against the account's hash; no
// digest mechanism is offered, since the service keeps no password in clear.
// Held by its own type: QXmpp's checker base has no virtual destructor.
#pragma once

#include <QXmppPasswordChecker.h>

class AccountStore;

class AccountPasswordChecker : public QXmppPasswordChecker {
public:
    explicit AccountPasswordChecker(const AccountStore& accountStore);
    QXmppPasswordReply* checkPassword(const QXmppPasswordRequest& request) override;
    bool hasGetPassword() const override { return false; }

private:
    const AccountStore& accounts;
};
