// Whether the station runs with no windows on screen, and what a headless
// station must have before it can run unattended. Pure functions; called by
// main() before the Qt application exists, and at the start of the run.
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

class SettingsStore;

namespace Headless {
struct Choice {
    bool headless = false;
    // The line that says why it was chosen without being asked; empty otherwise.
    QString reason;
};
// --headless, or chosen when there is no display to show a window on and no
// Qt platform was named.
Choice choose(bool requested, const QProcessEnvironment& environment);
// What to run first when the station cannot run without a window: not signed
// in, or no camera saved. Nothing when it can.
std::optional<QString> missingSetUp(const SettingsStore& settings);
// What to run when a station that is signed in found no password: in the
// keyring, or, with none reachable, in a password file.
QString missingPassword(bool keyringUnavailable);
} // namespace Headless
