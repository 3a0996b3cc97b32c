// zelvanor --diagnose: when a station runs on the settings file, prints the
// health report it gives over its doorbell, signing in to nothing and binding
// nothing; otherwise builds the platform without windows, runs the checks once
// and prints the report, one line per area. Exit status 0 when no line is
// "fail", else 1. Main thread, with a Qt application on the offscreen platform.
#pragma once

#include "app/CommandLine.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class SecretStore;

namespace DiagnoseCommand {
// How long a running station has to answer (it may still be starting).
constexpr std::chrono::milliseconds stationAnswerTimeout { 10000 };

// `secrets` holds the password when it does not come from the keyring.
int run(const CommandLineOptions& options, std::unique_ptr<SecretStore> secrets);
// The exit status a report stands for (1 when a line fails, else 0); nothing
// when the text is no report: a line that is not "STATE AREA: text".
std::optional<int> statusOfReport(const QString& report);
} // namespace DiagnoseCommand
