// The set-up verbs of the command line, for a station without a desktop:
// each does its job on the settings file, prints to the terminal and gives the
// exit status (0 done, 1 refused or failed, 2 bad input). Main thread, with a
// Qt application running on the offscreen platform.
#pragma once

#include "app/CommandLine.h"

namespace TerminalCommands {
// One camera a line: its display name, a tab, its stable id; 1, said on
// standard error, when there is none.
int listCameras(const CommandLineOptions& options);
// Saves the camera named by its display name or stable id as the station's
// camera list, as the first-run wizard does.
int useCamera(const CommandLineOptions& options);
} // namespace TerminalCommands
