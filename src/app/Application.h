// The composition root: builds the platform objects, the delegate and the
// windows in start order, and runs the event loop. Main thread; owned by main().
#pragma once

#include "app/CommandLine.h"
#include "app/StationPlatform.h"
#include "app/StationState.h"
#include "app/WindowSet.h"
#include "platform/SecretStore.h"

#include <memory>

class DesktopPresence;
class LogindSleepWatch;
class MainController;
class NetworkMonitor;
class NotificationBus;
class PortMapper;
class ServiceFactory;
class SettingsSaving;
class SettingsStore;
class StationDoorbell;
class StationHealth;
class TerminationSignals;
class ZelvanorAppDelegate;

class Application {
public:
    // `makeWindows` builds the windows of the run (the ui layer); `secrets`
    // holds the password when it does not come from the keyring.
    Application(const CommandLineOptions& options, const WindowSetFactory& makeWindows,
        std::unique_ptr<SecretStore> secrets = nullptr);
    ~Application();

    int run();

    // The station's hub once the main window exists; tests reach its parts through it.
    MainController* mainController() const { return controller.get(); }

private:
    const bool headless;
    std::unique_ptr<SecretStore> secrets;
    StationPlatform parts;
    SettingsStore& settings;
    NotificationBus& bus;
    // Observes the bus from the start, so no early verdict is missed.
    std::unique_ptr<StationHealth> health;
    std::unique_ptr<PortMapper> portMapper;
    std::unique_ptr<ZelvanorAppDelegate> delegate;
    // The rest of the platform, made once the delegate has set up the log.
    const Platform& platform;
    std::unique_ptr<SettingsSaving> settingsSaving;
    std::unique_ptr<NetworkMonitor> networkMonitor;
    std::unique_ptr<TerminationSignals> terminationSignals;
    StationState state;
    // The windows outlive the controller, which talks to them to the end.
    std::unique_ptr<WindowSet> windowSet;
    std::unique_ptr<ServiceFactory> services;
    std::unique_ptr<MainController> controller;
    std::unique_ptr<DesktopPresence> desktop;
    // Tells the station's parts when the machine wakes; destroyed before them.
    std::unique_ptr<LogindSleepWatch> sleepWatch;
    // Where another start on the same settings file asks for the main window
    // or the health report.
    std::unique_ptr<StationDoorbell> doorbell;

    void createMainWindow(const WindowSetFactory& makeWindows);
    void listenForOtherStarts();
    void closeAllWindowsAndQuit();
};
