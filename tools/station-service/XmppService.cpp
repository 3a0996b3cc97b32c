/*
 * Runs a QXmppServer that checks passwords against the accounts, and counts the open streams per
 * full address from its connect and disconnect signals. sendCommand looks up the station in that
 * count and passes the server a chat message for the address found. Domain and password checker
 * are set in the constructor, so they are in place before listen lets a client in.
 */
#include "XmppService.h"

#include "AccountPasswordChecker.h"
#include "TlsFiles.h"

#include "platform/Log.h"

#include <QTcpServer>
#include <QXmppMessage.h>
#include <QXmppServer.h>
#include <QXmppUtils.h>

XmppService::XmppService(const AccountStore& accounts, QString domain, QObject* parent)
    : QObject(parent)
    , xmppDomain(std::move(domain))
    , checker(std::make_unique<AccountPasswordChecker>(accounts))
    , server(std::make_unique<QXmppServer>())
{
    server->setDomain(xmppDomain);
    server->setPasswordChecker(checker.get());
    connect(server.get(), &QXmppServer::clientConnected, this, [this](const QString& jid) {
        Log::info(QStringLiteral("XmppService: clientConnected: %1").arg(jid));
        ++onlineJids[jid];
    });
    connect(server.get(), &QXmppServer::clientDisconnected, this, [this](const QString& jid) {
        Log::info(QStringLiteral("XmppService: clientDisconnected: %1").arg(jid));
        // A stream that ends before it bound a resource was never counted.
        const auto it = onlineJids.find(jid);
        // With two streams on one address, the first disconnect leaves 1 and the station stays
        // online; the second reaches 0 and removes it. Without the count, the late end of an old
        // stream would hide the new one.
        if (it != onlineJids.end() && --it.value() <= 0)
            onlineJids.erase(it);
    });
}

XmppService::~XmppService()
{
    // Closed in the body, while onlineJids still exists for the disconnect handler: as the last
    // member it is destroyed before the server.
    server->close();
}

bool XmppService::setCertificate(const QString& certificateFile, const QString& keyFile, QString* error)
{
    TlsFiles files;
    // Both files are loaded before the server is touched, so a failed load leaves its certificate
    // and key as they were.
    if (!TlsFiles::load(certificateFile, keyFile, &files, error))
        return false;
    server->setLocalCertificate(files.certificate);
    server->setPrivateKey(files.key);
    return true;
}

bool XmppService::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!server->listenForClients(address, port)) {
        *error = QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(port);
        return false;
    }
    return true;
}

quint16 XmppService::port() const
{
    // QXmppServer does not tell which port it bound; its listener does.
    const auto listeners = server->findChildren<QTcpServer*>();
    // Gives 0 before listen has succeeded, and the port the system chose when listen was asked for
    // port 0.
    return listeners.isEmpty() ? 0 : listeners.first()->serverPort();
}

QString XmppService::serviceJid() const
{
    return QStringLiteral("service@") + xmppDomain;
}

QString XmppService::onlineJid(const Account& account) const
{
    for (auto it = onlineJids.cbegin(); it != onlineJids.cend(); ++it) {
        const QString& jid = it.key();
        // The station is recognised by its camera id as the resource, so another client on the
        // same account is passed over. XMPP treats the user part without regard to case, so
        // account "Anna" may be online as "anna".
        if (QXmppUtils::jidToResource(jid) == account.cameraId
            && QXmppUtils::jidToUser(jid).compare(account.user, Qt::CaseInsensitive) == 0)
            return jid;
    }
    return {};
}

bool XmppService::sendCommand(const Account& account, const QString& message)
{
    const QString to = onlineJid(account);
    if (to.isEmpty())
        return false;
    QXmppMessage stanza(serviceJid(), to, message);
    stanza.setType(QXmppMessage::Chat);
    return server->sendPacket(stanza);
}
