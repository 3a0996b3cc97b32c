/*
 * Parses each message stanza and hands it to the handler; other stanzas are declined.
 */
#include "platform/xmpp/FirstBodyMessages.h"

#include <QDomElement>
#include <QXmppMessage.h>

FirstBodyMessages::FirstBodyMessages(Handler handler)
    : handler(std::move(handler))
{
}

bool FirstBodyMessages::handleStanza(const QDomElement& stanza)
{
    if (stanza.tagName() != QLatin1String("message"))
        return false;
    QXmppMessage message;
    message.parse(stanza);
    // Without a body element the text is an empty string.
    handler(message, stanza.firstChildElement(QStringLiteral("body")).text());
    // Handled: QXmppClient then emits no messageReceived of its own.
    return true;
}
