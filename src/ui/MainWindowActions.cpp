/*
 * Carries out the main window's clicks that open another window, the help page or the status
 * panel, or that report the messenger state. Apart from that report, each action does nothing
 * until the verified setting is true. The other windows are reached through the openers and the
 * status panel through AppWindows, so this code owns none of them. The panel is closed before the
 * direct-access window or a messenger alert comes up.
 */
#include "ui/MainWindowActions.h"

#include "app/AppWindows.h"
#include "app/MainWindowView.h"
#include "app/StationPresence.h"
#include "app/StationState.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "service/ServiceUrls.h"

#include <QObject>
#include <QUrl>

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

MainWindowActions::MainWindowActions(
    Platform platform, const StationState& state, MainWindowView& view, AppWindows& windows, Openers openers)
    : platform(platform)
    , state(state)
    , view(view)
    , windows(windows)
    , openers(std::move(openers))
{
}

// Read from the settings at each call, so a change of the setting counts from the next click on.
bool MainWindowActions::verified() const
{
    return platform.settings.boolValue(Keys::SETTS_VERIFIED);
}

void MainWindowActions::openHelp()
{
    if (verified())
        platform.browser.open(QUrl(ServiceUrls::supportPage(platform.config)));
}

void MainWindowActions::openNAT()
{
    // The click toggled the lamp; put it back so it keeps showing the status.
    view.setDirectStatusLamp(!view.directStatusLamp());
    // The lamp is restored before this call because the verified check inside may return early,
    // and the lamp must be right even then.
    openDirectAccess();
}

void MainWindowActions::openDirectAccess()
{
    if (!verified())
        return;
    if (windows.statusPanelVisible())
        windows.closeStatusPanel();
    Log::verbose(QStringLiteral("MainController: openNAT: open the nat form."));
    // An opener may be left empty; calling an empty std::function would throw.
    if (openers.directAccess)
        openers.directAccess();
}

void MainWindowActions::openSettings()
{
    if (!verified())
        return;
    Log::verbose(QStringLiteral("MainController: openSettings: open the settings form."));
    if (openers.preferences)
        openers.preferences();
}

void MainWindowActions::openSignin()
{
    if (!verified())
        return;
    Log::verbose(QStringLiteral("MainController: openSignin: open the login form."));
    if (openers.newSignIn)
        openers.newSignIn();
}

void MainWindowActions::openStatus()
{
    if (!verified())
        return;
    Log::verbose(QStringLiteral("MainController: openStatus: open the status form."));
    // The same click opens and closes the panel, depending on whether it is visible now.
    if (windows.statusPanelVisible())
        windows.closeStatusPanel();
    else
        windows.showStatusPanel();
}

void MainWindowActions::openXMPPStatus()
{
    // Taken once, so that the lamp, the choice of question and the text all agree. There is no
    // verified check here: the report works before sign-in too.
    const bool online = state.online;
    view.setStatusLamp(online);
    if (windows.statusPanelVisible())
        windows.closeStatusPanel();
    // The question replaces the plain report only when the station is offline, a presence was set
    // and it offers the sign-in.
    if (!online && presence && presence->signInOffered()) {
        if (platform.alerts.confirm(QObject::tr("Instant Messenger Status"),
                QObject::tr("Another client signed in with this camera's address, so this station "
                            "signed out. Sign in again? The other client is then signed out."),
                QObject::tr("Sign in again"), nullptr))
            platform.bus.post(Keys::NOTIF_XMPP_SIGN_IN_AGAIN);
        // Either answer ends here, so a user who declines does not get the "not connected" alert
        // on top.
        return;
    }
    const QString text = online
        ? QObject::tr("You are successfully connected to our Instant Message Service.")
        : QObject::tr(
            "You are not connected to our Instant Message Service. Contact %1 for more information.")
              .arg(platform.config.supportEmail);
    platform.alerts.show(Alerts::Style::Informational, QObject::tr("Instant Messenger Status"), text);
}
