// `zelvanor --sign-in USER`: the sign-in window's work from a terminal, with
// the same client: the same request, the same reading of the reply, the same
// settings stored, then the server discovery that follows a sign-in.
// Main thread, with a Qt application on the offscreen platform.
#pragma once

#include "app/CommandLine.h"

#include <QString>

#include <optional>

namespace TerminalSignIn {
// 0 signed in, 1 refused (the service's reason on standard error) or failed,
// 2 no password given. `password` comes from a password file; without one it
// is asked for on the terminal, without echo.
int run(const CommandLineOptions& options, const std::optional<QString>& password);
} // namespace TerminalSignIn
