#include "app/StationStart.h"

#include "platform/Log.h"

// The log lines keep the "MainController:" prefix the station has always
// written them under.

bool StationStart::verified() const
{
    return current == Stage::WaitingForLaunch || current == Stage::Discovering
        || current == Stage::WaitingForCamera || current == Stage::Running;
}

void StationStart::accountVerified()
{
    if (current == Stage::Starting)
        current = Stage::WaitingForLaunch;
    else if (current == Stage::WaitingForSignIn)
        discover("broadcasterVerified");
}

void StationStart::accountNotVerified()
{
    current = Stage::SignInFailed;
}

void StationStart::launched()
{
    if (current == Stage::Starting)
        current = Stage::WaitingForSignIn;
    else if (current == Stage::WaitingForLaunch)
        discover("appFinishedLoading");
}

void StationStart::discover(const char* operation)
{
    // Once per run: the stage is past both waits from here on.
    current = Stage::Discovering;
    actions.discover(operation);
}

void StationStart::serversArrived()
{
    // An answer nobody asked for yet starts nothing; the discovery to come
    // brings its own.
    if (current == Stage::Discovering)
        current = Stage::WaitingForCamera;
    startWebcamServices();
}

void StationStart::startWebcamServices()
{
    Log::verbose(
        QStringLiteral("MainController: startWebcamServices: start all services if conditions are ready"));
    if (!verified() || !actions.hasCameras())
        return;
    switch (current) {
    case Stage::Running:
        actions.resumeServices();
        return;
    case Stage::WaitingForCamera:
        current = Stage::Running;
        actions.startServices();
        return;
    default:
        // The clients would otherwise be created with empty addresses; the
        // discovery answer starts them instead.
        Log::verbose(QStringLiteral("MainController: startWebcamServices: waiting for the server details"));
        return;
    }
}
