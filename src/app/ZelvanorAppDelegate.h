// Installs the registered defaults and the loggers (at the level that
// --log-level, given as `logLevelOption`, or the settings choose), runs the launch flow and
// stops the port mapper at termination. Main thread; owned by Application,
// which makes it before the windows exist and hands it them at launch.
#pragma once

#include <QString>

class NotificationBus;
class PortMapper;
class SettingsStore;
class WindowFactory;

class ZelvanorAppDelegate {
public:
    ZelvanorAppDelegate(SettingsStore& settings, NotificationBus& bus, PortMapper& portMapper,
        const QString& logDirectory, const QString& logLevelOption = QString());

    // Opens the sign-in window or the first-run wizard from `windows`.
    void applicationDidFinishLaunching(WindowFactory& windows);
    void applicationWillTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const;

private:
    SettingsStore& settings;
    NotificationBus& bus;
    PortMapper& portMapper;
};
