// Another XMPP client for integration tests (the service, an intruder, a
// second station): signs in over loopback and sends messages. Main thread;
// owned by the test.
#pragma once

#include <QString>
#include <QStringList>
#include <QXmppClient.h>

class XmppTestPeer {
public:
    // Waits (bounded) until signed in; false when that did not happen.
    bool signIn(const QString& jid, const QString& password, int port, const QString& caFile,
        const QString& resource = QStringLiteral("peer"));
    bool sendMessage(const QString& to, const QString& body, const QString& type = QStringLiteral("chat"));
    // One chat message carrying a "body" element for each text, in that order.
    bool sendMessageWithBodies(const QString& to, const QStringList& bodies);
    QXmppClient& client() { return peer; }

private:
    QXmppClient peer;
};
