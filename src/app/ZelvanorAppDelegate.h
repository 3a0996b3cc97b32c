// Installs the registered defaults and the loggers, runs the launch flow and
// stops the port mapper at termination. Main thread; owned by Application.
#pragma once

#include <QString>

class NotificationBus;
class PortMapper;
class SettingsStore;
class WindowFactory;

class ZelvanorAppDelegate {
public:
    ZelvanorAppDelegate(SettingsStore& settings, NotificationBus& bus, PortMapper& portMapper,
                        WindowFactory& windows, const QString& logDirectory);

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const;

private:
    SettingsStore& settings;
    NotificationBus& bus;
    PortMapper& portMapper;
    WindowFactory& windows;
};
