// zelvanor --diagnose: builds the platform without windows, runs the checks
// once and prints the health report, one line per area. Exit status 0 when no
// line is "fail", else 1. Main thread, with a Qt application on the offscreen platform.
#pragma once

#include "app/CommandLine.h"

#include <memory>

class SecretStore;

namespace DiagnoseCommand {
// `secrets` holds the password when it does not come from the keyring.
int run(const CommandLineOptions& options, std::unique_ptr<SecretStore> secrets);
} // namespace DiagnoseCommand
