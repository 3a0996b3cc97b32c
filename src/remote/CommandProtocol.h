// Runs the command messages that arrive over XMPP (NOTIF_XMPP_MSG) and over
// the local HTTP server (NOTIF_HTTP_COMMANDS), and follows the XMPP
// availability (NOTIF_XMPP_STAT); it observes the three on the bus from its
// construction to its destruction. Main thread; owned by MainController.
#pragma once

#include "platform/Platform.h"
#include "remote/CommandMessage.h"

class CommandHost;

class CommandProtocol {
public:
    CommandProtocol(const Platform& platform, CommandHost& host);
    ~CommandProtocol();
    CommandProtocol(const CommandProtocol&) = delete;
    CommandProtocol& operator=(const CommandProtocol&) = delete;

    void receivedXMPPMessage(const QString& message);
    void receivedHTTPCommand(const QString& message);
    void receivedXMPPStatus(bool online);

private:
    enum class Channel { Xmpp, Http };
    Platform platform;
    CommandHost& host;

    void run(const QString& text, Channel channel);
    // False when the command ended the run.
    bool act(CommandWord word, const CommandMessage& message, const QString& prefix);
    void quit();
    void changeCamera(const CommandMessage& message, const QString& prefix);
    void changeSettings(const CommandMessage& message, const QString& prefix);
};
