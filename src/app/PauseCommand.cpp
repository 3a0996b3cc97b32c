#include "app/PauseCommand.h"

#include "platform/StationDoorbell.h"
#include "platform/StationLock.h"

#include <cstdio>

int PauseCommand::run(const CommandLineOptions& options, bool pause)
{
    const QString settingsFile
        = options.settingsFile.isEmpty() ? CommandLine::defaultSettingsFile() : options.settingsFile;
    const char* verb = pause ? "pause" : "resume";
    {
        // Only a running station holds the lock; taking it here means there is none.
        StationLock lock(settingsFile);
        if (lock.acquire() != StationLock::Outcome::HeldByAnother) {
            std::fprintf(stderr, "zelvanor: no station is running with the settings file %s: nothing to %s\n",
                qPrintable(settingsFile), verb);
            return 1;
        }
    }
    const StationDoorbell::HealthAnswer answer
        = StationDoorbell::askPause(settingsFile, pause, static_cast<int>(stationAnswerTimeout.count()));
    if (!answer.report) {
        std::fprintf(stderr, "zelvanor: the station running with this settings file did not %s: %s\n", verb,
            qPrintable(answer.error));
        return 1;
    }
    std::fputs(qPrintable(*answer.report), stdout);
    std::fflush(stdout);
    return 0;
}
