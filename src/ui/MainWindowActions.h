// The main window's actions that open the other windows or report a status.
// Main thread; owned by the application's window set for the whole run.
#pragma once

#include "platform/Platform.h"

#include <functional>

class AppWindows;
class MainWindowView;
class StationPresence;
struct StationState;

class MainWindowActions {
public:
    // How the actions bring up the other windows.
    struct Openers {
        std::function<void()> preferences;
        std::function<void()> directAccess;
        std::function<void()> newSignIn;
    };

    MainWindowActions(Platform platform, const StationState& state, MainWindowView& view, AppWindows& windows,
        Openers openers);

    void openHelp();
    // The direct-access lamp's click.
    void openNAT();
    void openDirectAccess();
    void openSettings();
    void openSignin();
    void openStatus();
    // While `presence` offers it, the XMPP check asks whether to sign in again.
    void setPresence(const StationPresence* presence) { this->presence = presence; }
    void openXMPPStatus();

private:
    Platform platform;
    const StationState& state;
    MainWindowView& view;
    AppWindows& windows;
    Openers openers;
    const StationPresence* presence = nullptr;

    bool verified() const;
};
