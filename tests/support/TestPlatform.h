// A complete Platform of fakes over a settings file in a temporary folder.
#pragma once

#include "FakeAlerts.h"
#include "FakeHttpClient.h"
#include "ManualScheduler.h"

#include "app/Defaults.h"
#include "platform/Configuration.h"
#include "platform/NotificationBus.h"
#include "platform/Platform.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>

#include <memory>

// Bundles the fakes with a real settings store on a file in a temporary folder, and hands them out
// together through platform(). The folder is declared before the store, so it exists when the path
// is built and is removed only after the store is gone. The constructor attaches the in-memory
// secret store before it registers the defaults; passing false leaves the defaults out, for a test
// that needs bare settings.
struct TestPlatform {
    QTemporaryDir directory;
    Configuration config;
    std::unique_ptr<SettingsStore> settings;
    MemorySecretStore secrets;
    NotificationBus bus;
    ManualScheduler scheduler;
    FakeHttpClient http;
    FakeAlerts alerts;
    FakeBrowser browser;

    explicit TestPlatform(bool registerDefaults = true)
        : settings(std::make_unique<SettingsStore>(directory.filePath(QStringLiteral("Zelvanor.conf"))))
    {
        config.serviceHost = QStringLiteral("service.test");
        config.siteHost = QStringLiteral("site.test");
        config.supportEmail = QStringLiteral("help@site.test");
        settings->setSecretStore(&secrets, QStringLiteral("SETTS_PASSWORD"));
        if (registerDefaults)
            settings->registerDefaults(Defaults::registered());
    }

    Platform platform() { return Platform { *settings, bus, scheduler, http, alerts, browser, config }; }
    QString settingsPath() const { return directory.filePath(QStringLiteral("Zelvanor.conf")); }
};
