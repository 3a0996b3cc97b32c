// Where the start of the web services stands, and the only place it moves:
// sign-in and launch lead to discovery (the local server and the server
// addresses), the addresses and a listed camera to the services' start.
// Main thread; owned by MainController, which gives it the actions to run.
#pragma once

#include <functional>

class StationStart {
public:
    enum class Stage {
        Starting, // neither signed in nor launched yet
        WaitingForSignIn, // launched; the account is not verified yet
        WaitingForLaunch, // verified; launching has not finished
        Discovering, // the server addresses are asked for
        WaitingForCamera, // the addresses are here; no camera is listed
        Running, // the web services started (suspended while no camera is listed)
        SignInFailed, // the run ends
    };
    struct Actions {
        // Starts the local server and asks for the server addresses; told
        // which of the controller's operations got there (for its log lines).
        std::function<void(const char* operation)> discover;
        // Creates and starts the web services.
        std::function<void()> startServices;
        // Takes up services suspended while no camera was listed.
        std::function<void()> resumeServices;
        // Whether a camera is listed.
        std::function<bool()> hasCameras;
    };

    explicit StationStart(Actions actions)
        : actions(std::move(actions))
    {
    }

    Stage stage() const { return current; }
    bool verified() const;

    void accountVerified();
    void accountNotVerified();
    void launched();
    // A usable discovery answer arrived.
    void serversArrived();
    // The services start, or resume, when everything they wait for is there.
    void startWebcamServices();

private:
    Actions actions;
    Stage current = Stage::Starting;

    void discover(const char* operation);
};
