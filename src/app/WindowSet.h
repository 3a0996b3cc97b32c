// The windows of a run as the composition root sees them. The ui layer
// builds them (main() hands Application the factory), so app never names a form.
#pragma once

#include <functional>
#include <memory>

class AppWindows;
class MainWindowView;
struct Platform;

class WindowSet {
public:
    virtual ~WindowSet() = default;
    virtual MainWindowView& mainWindow() = 0;
    virtual AppWindows& appWindows() = 0;
};

using WindowSetFactory = std::function<std::unique_ptr<WindowSet>(const Platform&)>;
