// The windows of a run as the composition root sees them. The ui layer
// builds them (main() hands Application the factory), so app never names a form.
#pragma once

#include <functional>
#include <memory>

class AppWindows;
class MainController;
class MainWindowView;
class PortMapper;
class ServiceFactory;
class StationHealth;
class WindowFactory;
struct Platform;

// What the window set needs once the controller exists: the window actions
// and the windows that start checks or open other windows.
struct WindowSetLinks {
    MainController& controller;
    ServiceFactory& services;
    WindowFactory& windowFactory;
    PortMapper* portMapper;
    StationHealth* health = nullptr;
};

class WindowSet {
public:
    virtual ~WindowSet() = default;
    virtual MainWindowView& mainWindow() = 0;
    virtual AppWindows& appWindows() = 0;
    // The windows opened on demand at launch (sign-in, first-run wizard);
    // null keeps the stand-ins.
    virtual WindowFactory* launchWindows() { return nullptr; }
    // Called once, right after the controller's awakeFromNib.
    virtual void attach(const WindowSetLinks& links) = 0;
};

using WindowSetFactory = std::function<std::unique_ptr<WindowSet>(const Platform&)>;
