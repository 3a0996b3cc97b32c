// The windows of a run as the composition root sees them. The ui layer
// builds them (main() hands Application the factory), so app never names a form.
#pragma once

#include <functional>
#include <memory>

class AppWindows;
class MainWindowView;
class PortMapper;
class ServiceFactory;
class StationPresence;
class StationHealth;
class WindowFactory;
struct Platform;
struct StationState;

// What the window set needs once the controller exists: the window actions
// and the windows that start checks.
struct WindowSetLinks {
    // The run-time flags the window actions read.
    const StationState& state;
    ServiceFactory& services;
    PortMapper* portMapper;
    // What the status icon shows; null where there is none.
    StationPresence* presence = nullptr;
    StationHealth* health = nullptr;
};

class WindowSet {
public:
    virtual ~WindowSet() = default;
    virtual MainWindowView& mainWindow() = 0;
    virtual AppWindows& appWindows() = 0;
    // The windows opened on demand (sign-in, first-run and add-camera wizards).
    virtual WindowFactory& launchWindows() = 0;
    // Called once, right after the controller's awakeFromNib.
    virtual void attach(const WindowSetLinks& links) = 0;
};

using WindowSetFactory = std::function<std::unique_ptr<WindowSet>(const Platform&)>;
