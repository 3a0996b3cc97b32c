#include "app/DiagnoseCommand.h"

#include "app/Defaults.h"
#include "app/Diagnose.h"
#include "app/HealthProbes.h"
#include "app/StationHealth.h"
#include "platform/Browser.h"
#include "platform/KeychainSecretStore.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/QtAlerts.h"
#include "platform/QtScheduler.h"
#include "platform/SettingsStore.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/http/StationHttpClient.h"
#include "platform/portmap/PortMapperNotifications.h"
#include "platform/portmap/RouterPortMapper.h"

#include <QCoreApplication>

#include <cstdio>

int DiagnoseCommand::run(const CommandLineOptions& options, std::unique_ptr<SecretStore> secrets)
{
    if (!secrets)
        secrets = std::make_unique<KeychainSecretStore>();
    SettingsStore settings(options.settingsFile.isEmpty() ? CommandLine::defaultSettingsFile() : options.settingsFile);
    settings.registerDefaults(Defaults::registered());
    settings.setSecretStore(secrets.get(), QString::fromLatin1(Keys::SETTS_PASSWORD));
    NotificationBus bus;
    StationHealth health(bus);
    const Configuration config = CommandLine::configuration(options, settings);
    QtScheduler scheduler;
    StationHttpClient http;
    // Alerts are logged and take their default answer: nobody is at a window.
    QtAlerts alerts(true);
    DesktopBrowser browser;
    GstCaptureDevices capture(bus, config.testCamera);
    const Platform platform { settings, bus, scheduler, http, alerts, browser, config, &capture };
    HealthProbes::postSettingsStatus(bus, settings);
    HealthProbes::postKeyringStatus(bus, *secrets, settings.filePath());
    std::unique_ptr<PortMapper> mapper;
    if (options.portMapping) {
        mapper = std::make_unique<RouterPortMapper>();
        PortMapperNotifications::postOnBus(*mapper, bus);
    }
    {
        Diagnose diagnose(platform, health, mapper.get());
        diagnose.start([] { QCoreApplication::quit(); });
        QCoreApplication::exec();
    }
    std::fputs(qPrintable(health.report()), stdout);
    std::fflush(stdout);
    return health.anyFailed() ? 1 : 0;
}
