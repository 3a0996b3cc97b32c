// Keeps a failure that repeats from filling the log: its first line is
// written as it comes, the ones after it at the debug level only, with a line
// now and then that counts them, and one line when it ends. The lines of every
// failure stay in the log at the debug level. Main thread; owned by the client
// whose failures it tells.
#pragma once

#include "platform/Log.h"

#include <QString>

#include <chrono>

class Scheduler;

class RepeatedFailure {
public:
    // How often a failure that goes on is counted in the log.
    static constexpr std::chrono::seconds countInterval { 60 };

    // `what` names what fails in the lines this adds ("Heartbeat: the heartbeat").
    RepeatedFailure(const Scheduler& clock, QString what);

    // One more failure, whose own line is `line` at `flag`.
    void failed(Log::Flag flag, const QString& line);
    // It works again: ends an outage with one line.
    void succeeded();
    bool failing() const { return count > 0; }

private:
    const Scheduler& clock;
    const QString what;
    int count = 0;
    std::chrono::milliseconds startedAt { 0 };
    std::chrono::milliseconds countedAt { 0 };
};
