#include "XmppTestPeer.h"

#include <QSignalSpy>
#include <QSslCertificate>
#include <QXmppConfiguration.h>
#include <QXmppElement.h>
#include <QXmppMessage.h>
#include <QXmppPresence.h>
#include <QXmppUtils.h>

bool XmppTestPeer::signIn(
    const QString& jid, const QString& password, int port, const QString& caFile, const QString& resource)
{
    QXmppConfiguration configuration;
    configuration.setJid(jid);
    configuration.setResource(resource);
    configuration.setPassword(password);
    configuration.setHost(QStringLiteral("127.0.0.1"));
    configuration.setPort(port);
    configuration.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
    // Only a server certificate that chains to this CA is accepted, since TLS is required and
    // errors are not ignored.
    configuration.setCaCertificates(QSslCertificate::fromPath(caFile));
    configuration.setIgnoreSslErrors(false);
    // A refused or dropped connection stays down instead of coming back in the middle of a test.
    configuration.setAutoReconnectionEnabled(false);
    // Set up before connecting, so the signal cannot be missed. The loop below rechecks the state
    // after each wait, for at most 300 x 100 ms = 30 s.
    QSignalSpy signedIn(&peer, &QXmppClient::connected);
    peer.connectToServer(configuration, QXmppPresence(QXmppPresence::Available));
    // Signed in means authenticated and the session bound (isConnected);
    // authentication alone comes first. Generous: a loaded machine is slow.
    for (int i = 0; i < 300 && !(peer.isConnected() && peer.isAuthenticated()); ++i)
        signedIn.wait(100);
    const bool ok = peer.isConnected() && peer.isAuthenticated();
    if (!ok)
        qWarning(
            "XmppTestPeer: %s not signed in: connected %d, authenticated %d, socket error %d, xmpp error %d",
            qPrintable(jid), peer.isConnected(), peer.isAuthenticated(), int(peer.socketError()),
            int(peer.xmppStreamError()));
    return ok;
}

bool XmppTestPeer::sendMessage(const QString& to, const QString& body, const QString& type)
{
    QXmppMessage message(QString(), to, body);
    // Any type other than "error" and "normal", an empty one included, goes out as chat.
    message.setType(type == QLatin1String("error") ? QXmppMessage::Error
            : type == QLatin1String("normal")      ? QXmppMessage::Normal
                                                   : QXmppMessage::Chat);
    return peer.sendPacket(message);
}

bool XmppTestPeer::sendMessageWithBodies(const QString& to, const QStringList& bodies)
{
    if (bodies.isEmpty())
        return false;
    QXmppMessage message(QString(), to, bodies.first());
    message.setType(QXmppMessage::Chat);
    // Extensions are written after the message's own body.
    QXmppElementList more;
    // Starts at 1 because the first text is already the message's own body: for a, b, c the
    // extensions are b and c.
    for (int i = 1; i < bodies.size(); ++i) {
        QXmppElement body;
        body.setTagName(QStringLiteral("body"));
        body.setValue(bodies.at(i));
        more << body;
    }
    message.setExtensions(more);
    return peer.sendPacket(message);
}
