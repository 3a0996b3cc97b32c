#include "app/DiagnoseCommand.h"

#include "app/Diagnose.h"
#include "app/HealthProbes.h"
#include "app/StationHealth.h"
#include "app/StationPlatform.h"
#include "platform/KeychainSecretStore.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/portmap/PortMapperNotifications.h"
#include "platform/portmap/RouterPortMapper.h"

#include <QCoreApplication>

#include <cstdio>

int DiagnoseCommand::run(const CommandLineOptions& options, std::unique_ptr<SecretStore> secrets)
{
    if (!secrets)
        secrets = std::make_unique<KeychainSecretStore>();
    StationPlatform parts(options);
    SettingsStore& settings = parts.settings();
    NotificationBus& bus = parts.bus();
    settings.setSecretStore(secrets.get(), QString::fromLatin1(Keys::SETTS_PASSWORD));
    StationHealth health(bus);
    // Alerts are logged and take their default answer: nobody is at a window.
    const Platform& platform = parts.complete(StationPlatform::Choices { true, true });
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
