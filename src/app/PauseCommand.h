// --pause and --resume: flip the pause switch of the station running on the
// settings file, over its doorbell; without a running station they say so.
// Exit status 0 taken, 1 no station running or no answer. Main thread.
#pragma once

#include "app/CommandLine.h"

#include <chrono>

namespace PauseCommand {
// How long the running station has to take the request.
constexpr std::chrono::milliseconds stationAnswerTimeout { 5000 };

int run(const CommandLineOptions& options, bool pause);
} // namespace PauseCommand
