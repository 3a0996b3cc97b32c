// Takes every message stanza from QXmppClient and hands it on with the text
// of its first "body" (QXmpp keeps the last one). Main thread; owned by the
// QXmppClient it is added to.
#pragma once

#include <QXmppClientExtension.h>

#include <functional>

class QXmppMessage;

class FirstBodyMessages : public QXmppClientExtension {
public:
    using Handler = std::function<void(const QXmppMessage& message, const QString& firstBody)>;

    explicit FirstBodyMessages(Handler handler);

    bool handleStanza(const QDomElement& stanza) override;

private:
    Handler handler;
};
