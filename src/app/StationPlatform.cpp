/*
 * Builds the platform objects in two steps. The constructor opens the settings and makes the bus,
 * which can be used at once; complete() then builds the rest on them and bundles it all into one
 * Platform. This object owns the parts and hands out references, so it must outlive their users.
 */
#include "app/StationPlatform.h"

#include "app/Defaults.h"
#include "platform/Browser.h"
#include "platform/NotificationBus.h"
#include "platform/QtAlerts.h"
#include "platform/QtScheduler.h"
#include "platform/SettingsStore.h"
#include "platform/StaleSettingsLock.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/http/StationHttpClient.h"

namespace {
std::unique_ptr<SettingsStore> openSettings(const CommandLineOptions& options)
{
    const QString path
        = options.settingsFile.isEmpty() ? CommandLine::defaultSettingsFile() : options.settingsFile;
    // A lock file that a kill left behind would hold the store's first save
    // (and its mutex) for half a minute inside QSettings.
    StaleSettingsLock::removeIfStale(path);
    auto settings = std::make_unique<SettingsStore>(path);
    settings->registerDefaults(Defaults::registered());
    return settings;
}
} // namespace

StationPlatform::StationPlatform(const CommandLineOptions& options)
    : options(options)
    , settingsStore(openSettings(options))
    , notificationBus(std::make_unique<NotificationBus>())
{
}

// Members go in reverse order of declaration: the Platform first, then the parts it was built
// from, the settings store after the bus.
StationPlatform::~StationPlatform() = default;

const Platform& StationPlatform::complete(Choices choices)
{
    // A second call returns the same Platform and ignores its choices.
    if (made)
        return *made;
    config = CommandLine::configuration(options, *settingsStore);
    scheduler = std::make_unique<QtScheduler>();
    http = std::make_unique<StationHttpClient>(*scheduler);
    alerts = std::make_unique<QtAlerts>(choices.headless);
    browser = std::make_unique<DesktopBrowser>();
    if (choices.cameras)
        cameras = std::make_unique<GstCaptureDevices>(*notificationBus, config.testCamera);
    // The cameras pointer is null when they were not asked for.
    made = std::make_unique<Platform>(Platform {
        *settingsStore, *notificationBus, *scheduler, *http, *alerts, *browser, config, cameras.get() });
    return *made;
}
