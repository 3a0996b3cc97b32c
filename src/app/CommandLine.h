// Parses the program's arguments and resolves the configuration of a run:
// an option, else the settings file's [Configuration] group, else the default.
// Pure functions; used by main() before any Qt application exists.
#pragma once

#include "platform/Configuration.h"

#include <QMap>
#include <QString>
#include <QStringList>

class SettingsStore;

struct CommandLineOptions {
    enum class Action {
        Run,
        ShowHelp,
        ShowVersion,
        Fail,
        SignIn,
        ListCameras,
        UseCamera,
        Diagnose,
        Pause,
        Resume
    };
    Action action = Action::Run;
    // Why parsing failed, for Action::Fail.
    QString error;
    QString settingsFile;
    QString logDirectory;
    bool testCamera = false;
    // False with --no-port-mapping: the router is never asked for a forward.
    bool portMapping = true;
    // --headless: no windows on screen; see Headless for when it is chosen by itself.
    bool headless = false;
    // The account of --sign-in.
    QString signInUser;
    // The camera of --use-camera (display name or stable id) and its name in the list.
    QString useCamera;
    QString cameraName;
    QString passwordFile;
    // --log-level, as a Log flag name (debug, info, warning, error).
    // Empty: every line (debug).
    QString logLevel;
    // Configuration values given as options, keyed as in [Configuration].
    QMap<QString, QString> configuration;
};

namespace CommandLine {
// `arguments` without the program name.
CommandLineOptions parse(const QStringList& arguments);
QString usage();
QString versionText();

// $XDG_CONFIG_HOME/Zelvanor/Zelvanor.conf (default ~/.config).
QString defaultSettingsFile();
// $XDG_STATE_HOME/Zelvanor/logs (default ~/.local/state).
QString defaultLogDirectory();

Configuration configuration(const CommandLineOptions& options, const SettingsStore& settings);
} // namespace CommandLine
