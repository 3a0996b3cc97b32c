/*
 * Takes command texts and the XMPP availability off the notification bus and turns them into calls
 * on the host and writes to the settings. Both command channels meet in run, which parses the
 * text, compares its camera id with the stored one and passes the words found to act one by one
 * until they are done or one ends the run. The channel changes only the logging. Availability
 * takes its own short path to the host and never touches the parser.
 */
#include "remote/CommandProtocol.h"

#include "platform/Alerts.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "remote/CommandHost.h"

#include <QCoreApplication>

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

namespace {
QString traceText(CommandWord word)
{
    switch (word) {
    case CommandWord::StartBroadcasting:
        return QStringLiteral("found the start broadcasting command.");
    case CommandWord::StopBroadcasting:
        return QStringLiteral("found the stop broadcasting command.");
    case CommandWord::Quit:
        return QStringLiteral("found the quit broadcasting command.");
    case CommandWord::ChangeCamera:
        return QStringLiteral("found the change camera command.");
    case CommandWord::ChangeSettings:
        return QStringLiteral("found the change setting command.");
    }
    return {};
}
} // namespace

// The three observers are registered under this object's pointer, and their lambdas capture it;
// the payload travels in the notification's object, a text for commands and a bool for the status.
CommandProtocol::CommandProtocol(const Platform& platform, CommandHost& host)
    : platform(platform)
    , host(host)
{
    NotificationBus& bus = platform.bus;
    bus.addObserver(this, Keys::NOTIF_XMPP_MSG,
        [this](const Notification& n) { receivedXMPPMessage(n.object.toString()); });
    bus.addObserver(this, Keys::NOTIF_XMPP_STAT,
        [this](const Notification& n) { receivedXMPPStatus(n.object.toBool()); });
    bus.addObserver(this, Keys::NOTIF_HTTP_COMMANDS,
        [this](const Notification& n) { receivedHTTPCommand(n.object.toString()); });
}

CommandProtocol::~CommandProtocol()
{
    // Removes all three observers by the key they were added under; a notification posted later
    // would otherwise run a lambda on a destroyed object.
    platform.bus.removeObserver(this);
}

void CommandProtocol::receivedXMPPMessage(const QString& message)
{
    run(message, Channel::Xmpp);
}

void CommandProtocol::receivedHTTPCommand(const QString& message)
{
    Log::verbose(QStringLiteral("MainController: receivedHTTPCommand: cmd = %1").arg(LogSafe::text(message)));
    run(message, Channel::Http);
}

void CommandProtocol::run(const QString& text, Channel channel)
{
    const QString prefix = channel == Channel::Xmpp ? QStringLiteral("MainController: receivedXMPPMessage: ")
                                                    : QStringLiteral("MainController: receivedHTTPCommand: ");
    const CommandMessage message = CommandMessage::parse(text);
    const std::optional<QString> cameraId = message.cameraId();
    if (!cameraId) {
        Log::warning(prefix + QStringLiteral("ignored a message without a camera id."));
        return;
    }
    // The contains test matters when no id is stored: a message with an empty id field, such as
    // "changecamera||2", then matches nothing instead of being compared with whatever an absent
    // setting reads as.
    const bool matches = platform.settings.contains(Keys::SETTS_CAM_ID)
        && platform.settings.text(Keys::SETTS_CAM_ID) == *cameraId;
    // Words run in the order parse gives them, so a message holding both start and stop leaves
    // broadcasting off.
    for (CommandWord word : message.words) {
        // The HTTP channel traces every word it finds, the XMPP channel only those it runs.
        if (channel == Channel::Http)
            Log::verbose(prefix + traceText(word));
        if (!matches)
            continue;
        if (channel == Channel::Xmpp)
            Log::verbose(prefix + traceText(word));
        // Quit comes before the two change commands in that order, so a message that also holds
        // one of them stops here and leaves camera and settings as they were.
        if (!act(word, message, prefix))
            return;
    }
}

bool CommandProtocol::act(CommandWord word, const CommandMessage& message, const QString& prefix)
{
    switch (word) {
    case CommandWord::StartBroadcasting:
    case CommandWord::StopBroadcasting: {
        const bool start = word == CommandWord::StartBroadcasting;
        // The broadcast flag and the uploader's status are set from the same value, so the two
        // change together.
        host.setBroadcasting(start);
        host.setLiveImageStatus(start);
        return true;
    }
    case CommandWord::Quit:
        quit();
        // False tells run to drop the remaining words, since the application has been asked to
        // end.
        return false;
    case CommandWord::ChangeCamera:
        changeCamera(message, prefix);
        return true;
    case CommandWord::ChangeSettings:
        changeSettings(message, prefix);
        return true;
    }
    return true;
}

void CommandProtocol::quit()
{
    platform.alerts.show(Alerts::Style::Critical, QStringLiteral("Zelvanor"),
        QCoreApplication::translate(
            "CommandProtocol", "Your broadcaster is being shut down. Please contact support - ")
            + platform.config.supportEmail);
    host.terminate();
}

void CommandProtocol::changeCamera(const CommandMessage& message, const QString& prefix)
{
    const std::optional<QString> argument = message.argument();
    if (!argument) {
        Log::warning(prefix + QStringLiteral("ignored the change camera command without a camera index."));
        return;
    }
    // Text without a leading number reads as 0, so it is treated as a request for the first
    // camera; "2abc" reads as 2.
    const int index = intFromText(*argument);
    // With no cameras the count is 0 and no index passes.
    if (index < 0 || index >= host.cameraCount()) {
        Log::warning(
            prefix + QStringLiteral("ignored the change camera command: no camera at index %1.").arg(index));
        return;
    }
    // Asking for the camera already selected does nothing, so the device is not opened a second
    // time.
    if (index == host.selectedCameraIndex())
        return;
    // The selection moves first because setSelectedDevice opens the camera that the pop-up has
    // selected.
    host.selectCameraIndex(index);
    host.setSelectedDevice(index);
}

void CommandProtocol::changeSettings(const CommandMessage& message, const QString& prefix)
{
    const std::optional<QString> argument = message.argument();
    // A missing argument and a list that is too short both end as an empty optional, so one check
    // covers them and no setting is written unless all four were read.
    const std::optional<CameraSettings> settings = argument ? parseSettingsList(*argument) : std::nullopt;
    if (!settings) {
        Log::warning(prefix + QStringLiteral("ignored the change setting command without four settings."));
        return;
    }
    SettingsStore& store = platform.settings;
    store.setValue(Keys::SETTS_CAM_NAME, settings->name);
    store.setBool(Keys::SETTS_LIVE_LIST, settings->liveList);
    store.setBool(Keys::SETTS_LIVE_THUMB, settings->liveThumb);
    store.setBool(Keys::SETTS_SECURE, settings->secure);
    // The label is read back from the store, so it shows what the store now holds for the name.
    host.setBroadcastNameLabel(store.text(Keys::SETTS_CAM_NAME));
}

void CommandProtocol::receivedXMPPStatus(bool online)
{
    host.setOnline(online);
    host.setStatusLamp(online);
    // The offline status can arrive several times for one loss; checking visibility keeps an open
    // panel from being brought to the front again.
    if (online || host.statusPanelVisible())
        return;
    host.showStatusPanel();
}
