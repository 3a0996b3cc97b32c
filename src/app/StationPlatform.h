// The platform objects of a run, built one way for the station and for the
// terminal commands (--diagnose, --sign-in): the settings file, the bus, the
// configuration, the timers, the HTTP client, the alerts, the browser and,
// when asked, the cameras. Main thread; owned by whoever runs.
#pragma once

#include "app/CommandLine.h"
#include "platform/Configuration.h"
#include "platform/Platform.h"

#include <memory>

class StationPlatform {
public:
    struct Choices {
        // Nobody is at a window: alerts are logged and take their default answer.
        bool headless = true;
        // The capture layer, with the test pattern camera when the options ask.
        bool cameras = false;
    };

    // Opens the settings file (a lock a kill left behind is cleared first)
    // with its defaults, and makes the bus: what the rest is built on.
    explicit StationPlatform(const CommandLineOptions& options);
    ~StationPlatform();
    StationPlatform(const StationPlatform&) = delete;
    StationPlatform& operator=(const StationPlatform&) = delete;

    // The rest, once; called after the log is set up, so that the first
    // lines of the cameras are kept.
    const Platform& complete(Choices choices);

    SettingsStore& settings() { return *settingsStore; }
    NotificationBus& bus() { return *notificationBus; }
    // After complete().
    const Platform& platform() const { return *made; }

private:
    const CommandLineOptions options;
    std::unique_ptr<SettingsStore> settingsStore;
    std::unique_ptr<NotificationBus> notificationBus;
    Configuration config;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<Alerts> alerts;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<CaptureDevices> cameras;
    std::unique_ptr<Platform> made;
};
