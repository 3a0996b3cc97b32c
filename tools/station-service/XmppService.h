// The service's XMPP server: every account can sign in with its password
// (STARTTLS when a certificate is given), and the service sends command
// messages from its own address to a station's full address. Main thread;
// owned by StationService.
#pragma once

#include "AccountStore.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class AccountPasswordChecker;
class QXmppServer;

class XmppService : public QObject {
    Q_OBJECT
public:
    XmppService(const AccountStore& accounts, QString domain, QObject* parent = nullptr);
    ~XmppService() override;

    // Without a certificate the server offers no STARTTLS (stations that
    // require TLS then cannot sign in).
    bool setCertificate(const QString& certificateFile, const QString& keyFile, QString* error);
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;
    QString domain() const { return xmppDomain; }
    // The address the commands come from.
    QString serviceJid() const;

    // The full address the station is signed in under, or empty.
    QString onlineJid(const Account& account) const;
    // Sends the command message; false when the station is not signed in.
    bool sendCommand(const Account& account, const QString& message);

private:
    QString xmppDomain;
    std::unique_ptr<AccountPasswordChecker> checker;
    std::unique_ptr<QXmppServer> server;
    // Streams per full address: a station that signs in again before the
    // service noticed its old stream was cut has two for a while.
    QHash<QString, int> onlineJids;
};
