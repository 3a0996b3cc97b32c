#include "app/ZelvanorAppDelegate.h"

#include "app/Defaults.h"
#include "app/LogLevelChoice.h"
#include "app/WindowFactory.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/portmap/PortMapper.h"

ZelvanorAppDelegate::ZelvanorAppDelegate(SettingsStore& settings, NotificationBus& bus,
    PortMapper& portMapper, const QString& logDirectory, const QString& logLevelOption)
    : settings(settings)
    , bus(bus)
    , portMapper(portMapper)
{
    settings.registerDefaults(Defaults::registered());
    // Before the file exists, so the lines kept from the start go in at this level.
    Log::setLevel(LogLevelChoice::forStation(logLevelOption, settings));
    Log::setUp(logDirectory);
}

void ZelvanorAppDelegate::applicationDidFinishLaunching(WindowFactory& windows)
{
    using namespace Keys;
    Log::info(QStringLiteral("Zelvanor version %1: applicationDidFinishLaunching: App Launched.")
                  .arg(settings.text(SETTS_APP_VERSION)));
    if (settings.boolValue(SETTS_VERIFIED)) {
        Log::verbose(QStringLiteral("applicationDidFinishLaunching: App is verifed."));
        bus.post(NOTIF_VERIFIED);
        // The controller may already have opened the wizard while handling the post.
        if (settings.boolValue(SETTS_FIRST_RUN)) {
            Log::verbose(QStringLiteral("applicationDidFinishLaunching: Launching the first run wizard."));
            // Cleared before the wizard opens, so the wizard is offered once even if the user
            // closes it without finishing.
            settings.setBool(SETTS_FIRST_RUN, false);
            windows.createFirstRunWizard();
        }
    } else {
        Log::verbose(QStringLiteral("applicationDidFinishLaunching: Launching the Login Window."));
        windows.createLoginWindow();
    }
    // Started whether or not the account is verified, and ahead of the launched post, so observers
    // of that post run after the mapper's start.
    portMapper.start();
    bus.post(NOTIF_LAUNCHED);
}

void ZelvanorAppDelegate::applicationWillTerminate()
{
    portMapper.stopAndWait();
}

bool ZelvanorAppDelegate::applicationShouldTerminateAfterLastWindowClosed() const
{
    return true;
}
