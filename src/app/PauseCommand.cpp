#include "app/PauseCommand.h"

#include "app/Complain.h"
#include "platform/StationDoorbell.h"
#include "platform/StationLock.h"

#include <QCoreApplication>

#include <cstdio>

int PauseCommand::run(const CommandLineOptions& options, bool pause)
{
    const QString settingsFile
        = options.settingsFile.isEmpty() ? CommandLine::defaultSettingsFile() : options.settingsFile;
    {
        // Only a running station holds the lock; taking it here means there is none.
        StationLock lock(settingsFile);
        if (lock.acquire() != StationLock::Outcome::HeldByAnother) {
            complain((pause ? QCoreApplication::translate(
                          "PauseCommand", "no station is running with the settings file %1: nothing to pause")
                            : QCoreApplication::translate("PauseCommand",
                                "no station is running with the settings file %1: nothing to resume"))
                         .arg(settingsFile));
            return 1;
        }
    }
    const StationDoorbell::HealthAnswer answer
        = StationDoorbell::askPause(settingsFile, pause, static_cast<int>(stationAnswerTimeout.count()));
    if (!answer.report) {
        complain((pause ? QCoreApplication::translate(
                      "PauseCommand", "the station running with this settings file did not pause: %1")
                        : QCoreApplication::translate(
                            "PauseCommand", "the station running with this settings file did not resume: %1"))
                     .arg(answer.error));
        return 1;
    }
    std::fputs(qPrintable(*answer.report), stdout);
    std::fflush(stdout);
    return 0;
}
