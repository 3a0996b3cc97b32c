// The windows of a run as the composition root sees them. The ui layer
// builds them (main() hands Application the factory), so app never names a form.
#pragma once

#include <functional>
#include <memory>

class AppWindows;
class MainWindowView;
class WindowFactory;
struct Platform;

class WindowSet {
public:
    virtual ~WindowSet() = default;
    virtual MainWindowView& mainWindow() = 0;
    virtual AppWindows& appWindows() = 0;
    // The windows opened on demand at launch (sign-in, first-run wizard);
    // null keeps the stand-ins.
    virtual WindowFactory* launchWindows() { return nullptr; }
};

using WindowSetFactory = std::function<std::unique_ptr<WindowSet>(const Platform&)>;
