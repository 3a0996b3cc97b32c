/*
 * Turns the command line into CommandLineOptions and later merges those with the stored settings
 * into a Configuration. parse() neither prints nor exits: bad input comes back as the Fail action
 * with a message, and help, version and the set-up verbs come back as actions for the caller to
 * carry out. configuration() runs afterwards, since it needs the opened settings store. One table
 * of value options serves both registering and reading them, and its keys are the names looked up
 * in the settings file's [Configuration] group.
 */
#include "app/CommandLine.h"

#include "platform/Log.h"
#include "platform/SettingsStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <optional>

namespace {
// Option name -> key in the [Configuration] group.
const QList<QPair<QString, QString>>& valueOptions()
{
    // The second name of each pair is the key in CommandLineOptions::configuration and also the
    // key configuration() asks for, so a change on one side needs the same change on the other.
    // `--xmpp-port 5223` is kept as xmppPort = 5223. viewerUserName has no option here and can
    // come only from the settings file.
    static const QList<QPair<QString, QString>> options {
        { QStringLiteral("service-host"), QStringLiteral("serviceHost") },
        { QStringLiteral("site-host"), QStringLiteral("siteHost") },
        { QStringLiteral("support-email"), QStringLiteral("supportEmail") },
        { QStringLiteral("xmpp-port"), QStringLiteral("xmppPort") },
        { QStringLiteral("xmpp-ca"), QStringLiteral("xmppCa") },
    };
    return options;
}

// Surrounding blanks are accepted, so " 5222 " gives 5222; "0", "70000" and "52x" give nullopt.
// What follows from nullopt is left to the caller: parse() refuses the command line,
// configuration() keeps the default.
std::optional<int> portNumber(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// The result has no slash added at its end, so callers append a path that begins with one. With
// the variable unset and a home of /home/user, the fallback ".config" gives /home/user/.config.
QString xdgDirectory(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // XDG base directories must be absolute; a relative value is ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallback;
}

// Starts from fresh options, so nothing read before the error reaches the caller along with it.
CommandLineOptions failure(const QString& error)
{
    CommandLineOptions options;
    options.action = CommandLineOptions::Action::Fail;
    options.error = error;
    return options;
}
// The set-up verb, at most one; the reason when the verbs given do not go together.
QString readVerb(const QCommandLineParser& parser, CommandLineOptions& options)
{
    using Action = CommandLineOptions::Action;
    // The order of this list, not the order typed, decides which names the message below shows.
    // With `--pause --resume --diagnose` it names --diagnose and --pause.
    const QList<QPair<QString, Action>> verbs { { QStringLiteral("sign-in"), Action::SignIn },
        { QStringLiteral("list-cameras"), Action::ListCameras },
        { QStringLiteral("use-camera"), Action::UseCamera }, { QStringLiteral("diagnose"), Action::Diagnose },
        { QStringLiteral("pause"), Action::Pause }, { QStringLiteral("resume"), Action::Resume } };
    QStringList given;
    for (const auto& verb : verbs) {
        if (parser.isSet(verb.first)) {
            given << verb.first;
            // A later match overwrites an earlier one, which does no harm because more than one
            // verb is refused below. With no verb given the action keeps its default.
            options.action = verb.second;
        }
    }
    if (given.size() > 1)
        return QCoreApplication::translate("CommandLine", "--%1 and --%2 cannot be used together")
            .arg(given.value(0), given.value(1));
    // value() is empty for an option that was not given, so both fields can be filled whatever the
    // verb is.
    options.signInUser = parser.value(QStringLiteral("sign-in"));
    options.useCamera = parser.value(QStringLiteral("use-camera"));
    // The parser itself reports a missing value; this catches one that is present but blank, as in
    // `--sign-in " "`. Only the test trims: the text is kept as typed.
    if (options.action == Action::SignIn && options.signInUser.trimmed().isEmpty())
        return QCoreApplication::translate("CommandLine", "--sign-in needs the account's user name");
    if (options.action == Action::UseCamera && options.useCamera.trimmed().isEmpty())
        return QCoreApplication::translate("CommandLine", "--use-camera needs a camera's name or id");
    // An empty string means success, which is what parse() tests for.
    return {};
}
} // namespace

// `arguments` comes without the program name. The first problem found ends the parse, in this
// order: syntax, stray arguments, log level, verbs, port. Help and version are looked at only
// after the verbs, so `--help --pause --resume` still fails, and so does `--help --xmpp-port 0`.
CommandLineOptions CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Lets `-headless` mean the same as `--headless`. By default the parser would read it as a row
    // of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The third string, a value's name, is what makes an option take a value; those without it are
    // plain flags. The descriptions stay empty because the help text comes from usage(), so an
    // option added here needs its own lines there.
    parser.addOption({ QStringLiteral("settings"), {}, QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("log-dir"), {}, QStringLiteral("DIR") });
    parser.addOption({ QStringLiteral("test-camera"), {} });
    parser.addOption({ QStringLiteral("no-port-mapping"), {} });
    parser.addOption({ QStringLiteral("headless"), {} });
    parser.addOption({ QStringLiteral("sign-in"), {}, QStringLiteral("USER") });
    parser.addOption({ QStringLiteral("password-file"), {}, QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("list-cameras"), {} });
    parser.addOption({ QStringLiteral("use-camera"), {}, QStringLiteral("CAMERA") });
    parser.addOption({ QStringLiteral("camera-name"), {}, QStringLiteral("NAME") });
    parser.addOption({ QStringLiteral("diagnose"), {} });
    parser.addOption({ QStringLiteral("pause"), {} });
    parser.addOption({ QStringLiteral("resume"), {} });
    parser.addOption({ QStringLiteral("log-level"), {}, QStringLiteral("LEVEL") });
    parser.addOption({ QStringLiteral("version"), {} });
    // Both names belong to one option, so asking for "help" below also finds `-h`.
    parser.addOption({ { QStringLiteral("help"), QStringLiteral("h") }, {} });
    for (const auto& option : valueOptions())
        parser.addOption({ option.first, {}, QStringLiteral("VALUE") });

    if (!parser.parse(QStringList { QStringLiteral("zelvanor") } + arguments))
        return failure(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return failure(QCoreApplication::translate("CommandLine", "Unexpected argument: %1")
                           .arg(parser.positionalArguments().first()));

    CommandLineOptions options;
    // Options not given read as empty text here, and the defaults are filled in later; an empty
    // log directory, for instance, becomes defaultLogDirectory() in configuration().
    options.settingsFile = parser.value(QStringLiteral("settings"));
    options.logDirectory = parser.value(QStringLiteral("log-dir"));
    options.testCamera = parser.isSet(QStringLiteral("test-camera"));
    // The option switches mapping off, while the field says whether it is on.
    options.portMapping = !parser.isSet(QStringLiteral("no-port-mapping"));
    options.headless = parser.isSet(QStringLiteral("headless"));
    options.passwordFile = parser.value(QStringLiteral("password-file"));
    options.cameraName = parser.value(QStringLiteral("camera-name"));
    // The field is touched only when the option is present, so a start without it can still take
    // the level from the settings. An unknown name is refused here, before any log is opened with
    // it.
    if (parser.isSet(QStringLiteral("log-level"))) {
        options.logLevel = parser.value(QStringLiteral("log-level"));
        if (!Log::levelNamed(options.logLevel))
            return failure(QCoreApplication::translate(
                "CommandLine", "--log-level needs one of debug, info, warning, error"));
    }
    if (const QString error = readVerb(parser, options); !error.isEmpty())
        return failure(error);
    // Either of these replaces a verb's action, and help wins when both are given.
    if (parser.isSet(QStringLiteral("help")))
        options.action = CommandLineOptions::Action::ShowHelp;
    else if (parser.isSet(QStringLiteral("version")))
        options.action = CommandLineOptions::Action::ShowVersion;
    // Only options actually present are inserted, because configuration() takes a key's presence
    // as the sign that the command line decides. An option given with an empty value therefore
    // still overrides the stored one.
    for (const auto& option : valueOptions()) {
        if (parser.isSet(option.first))
            options.configuration.insert(option.second, parser.value(option.first));
    }
    // A bad port typed by the user stops the start, whereas a bad one in the settings file only
    // earns a warning in configuration().
    if (options.configuration.contains(QStringLiteral("xmppPort"))
        && !portNumber(options.configuration.value(QStringLiteral("xmppPort"))))
        return failure(
            QCoreApplication::translate("CommandLine", "--xmpp-port needs a port number from 1 to 65535"));
    return options;
}

// The text is one translation source joined from all the literals, so changing any line changes
// the key by which its translation is found. %1 and %2 take the default settings file and log
// directory; they are filled in a single arg() call, so a path that itself contains "%2" is not
// expanded again.
QString CommandLine::usage()
{
    return QCoreApplication::translate("CommandLine",
        "Usage: zelvanor [options]\n"
        "Broadcast this computer's camera as a webcam station.\n"
        "\n"
        "Signs in to a hosted webcam service, sends live frames from the chosen\n"
        "cameras while viewers watch, archives a frame every few minutes, answers\n"
        "the service's remote commands and runs a small web server of its own.\n"
        "\n"
        "Options:\n"
        "  --settings FILE        settings file (default %1)\n"
        "  --log-dir DIR          directory of the log files (default %2)\n"
        "  --service-host HOST    the service's web host, host[:port] or https://host[:port]\n"
        "  --site-host HOST       the maker's web site host\n"
        "  --support-email ADDR   the support e-mail address shown in messages\n"
        "  --xmpp-port PORT       port of the service's XMPP server (default 5222)\n"
        "  --xmpp-ca FILE         an extra CA certificate to trust for XMPP\n"
        "  --test-camera          list the built-in test pattern camera\n"
        "  --no-port-mapping      never ask the router to forward the local server's port\n"
        "  --headless             run with no windows (chosen by itself when there is no display)\n"
        "  --password-file FILE   read the account password from FILE (first line; readable by\n"
        "                         its owner only) instead of the keyring; never copied elsewhere\n"
        "  --log-level LEVEL      info (the default: the start, warnings and errors, such as a\n"
        "                         failure's start and end), debug (every line), warning or\n"
        "                         error; without it, the setting SETTS_LOG_LEVEL chooses\n"
        "\n"
        "Set-up from a terminal (each does its job and exits):\n"
        "  --sign-in USER         sign in to the service as USER (password from --password-file,\n"
        "                         else asked for without echo and kept in the keyring); 0 signed\n"
        "                         in, 1 refused or failed, or no keyring to keep it (then use\n"
        "                         --password-file here and at every start)\n"
        "  --list-cameras         print the cameras present: display name, tab, stable id, tab,\n"
        "                         how it is opened (pipewire, v4l2 or built-in); 1 when none\n"
        "                         is found\n"
        "  --use-camera CAMERA    save CAMERA (display name or stable id) as the station's camera;\n"
        "                         2 when no such camera is present\n"
        "  --camera-name NAME     the camera's name in the list for --use-camera (default My Cam)\n"
        "  --diagnose             check the station once (settings, keyring, service, servers, XMPP,\n"
        "                         camera, local server, router, reachability, privacy) and print\n"
        "                         one line per area: ok|warn|fail AREA: text; 0 when none fails,\n"
        "                         else 1.\n"
        "                         When a station runs on the settings file, prints that station's\n"
        "                         own report (asked over its local socket) and checks nothing\n"
        "                         itself. Otherwise signs in to XMPP and out, maps a port and\n"
        "                         removes it; sends no heartbeat and uploads nothing; ends\n"
        "                         within 45 s\n"
        "  --pause                pause the station running with this settings file (desktop or\n"
        "                         headless): its camera is closed, no picture leaves but one\n"
        "                         saying it is paused, the heartbeat goes on; kept across a\n"
        "                         restart (SETTS_PAUSED). 1 when no station is running\n"
        "  --resume               end the pause of the running station: the camera opens again\n"
        "                         and frames flow; 1 when no station is running\n"
        "  --version              print the version and exit\n"
        "  --help                 print this help and exit\n"
        "\n"
        "Configuration values not given as options are read from the [Configuration]\n"
        "group of the settings file (serviceHost, siteHost, supportEmail, xmppPort,\n"
        "xmppCa, viewerUserName). Under systemd, a credential named password\n"
        "($CREDENTIALS_DIRECTORY/password) is used as --password-file is.\n"
        "\n"
        "Two preferences serve a station that runs all day: SETTS_START_AT_LOGIN=1\n"
        "(saved in Preferences, which also writes the autostart entry\n"
        "$XDG_CONFIG_HOME/autostart/org.zelvanor.Zelvanor.desktop) and\n"
        "SETTS_KEEP_IN_TRAY=1 (closing the main window hides it where a tray exists).\n"
        "SETTS_LOG_LEVEL=debug (or info, warning, error) sets the log's level as\n"
        "--log-level does, when that option is not given.\n"
        "\n"
        "The pause switch (the button beside LIVE, Ctrl+P, the tray menu, --pause and\n"
        "--resume) is kept as SETTS_PAUSED. A weekly schedule, edited in Preferences,\n"
        "is kept as SETTS_SCHEDULE (\"Mon 08:00-12:00 22:00-06:30;Sat 10:00-16:00\", local\n"
        "time; a window may run past midnight). SETTS_SCHEDULE_BROADCAST=1 pauses the\n"
        "station outside its windows, SETTS_SCHEDULE_ARCHIVE=1 archives only inside them.\n"
        "A flip of the switch overrides the schedule until its next change\n"
        "(SETTS_PAUSED_UNTIL). A window starting in the hour skipped at a change to\n"
        "summer time starts at its end; in the hour repeated in autumn nothing happens\n"
        "twice.\n"
        "\n"
        "The station's own web server shows the camera live: /live is a page with the\n"
        "picture, /stream the picture as a multipart JPEG stream (browsers, VLC and\n"
        "ffplay play it), with the same password as the current frame at \"/\".\n"
        "SETTS_STREAM_RATE sets its pictures a second (default 10, at most 30) and\n"
        "SETTS_STREAM_VIEWERS how many may watch at once (default 20; the next is\n"
        "told to come back later).\n"
        "\n"
        "Exit status: 0 done (also after SIGTERM, SIGINT or SIGHUP), 1 refused or\n"
        "failed, 2 bad input, 3 already running with this settings file (the running\n"
        "station is asked to show its main window).\n")
        .arg(defaultSettingsFile(), defaultLogDirectory());
}

// ZELVANOR_VERSION must expand to a string literal, since QStringLiteral takes nothing else. The
// text ends its own line.
QString CommandLine::versionText()
{
    return QStringLiteral("Zelvanor %1\n").arg(QStringLiteral(ZELVANOR_VERSION));
}

// Only builds the path; nothing is created or checked. XDG_CONFIG_HOME=/srv/conf gives
// /srv/conf/Zelvanor/Zelvanor.conf.
QString CommandLine::defaultSettingsFile()
{
    return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"))
        + QStringLiteral("/Zelvanor/Zelvanor.conf");
}

// Logs go under the XDG state directory, apart from the settings file. This is the fallback
// wherever the log directory option is empty.
QString CommandLine::defaultLogDirectory()
{
    return xdgDirectory("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/Zelvanor/logs");
}

// Each value is looked up on the command line first and then in the settings file; when neither
// has it, the default that Configuration was built with stays. The settings are only read here, so
// an option given for one start is not written back.
Configuration CommandLine::configuration(const CommandLineOptions& options, const SettingsStore& settings)
{
    // nullopt means that neither source has the key, which the blocks below take as leaving the
    // default untouched.
    auto lookUp = [&](const QString& key) -> std::optional<QString> {
        if (options.configuration.contains(key))
            return options.configuration.value(key);
        // The part before the slash is the group, so serviceHost is read from [Configuration] in
        // the settings file.
        const QVariant stored = settings.value(QStringLiteral("Configuration/") + key);
        if (stored.isValid())
            return stored.toString();
        return std::nullopt;
    };
    Configuration config;
    if (auto value = lookUp(QStringLiteral("serviceHost")))
        config.serviceHost = *value;
    if (auto value = lookUp(QStringLiteral("siteHost")))
        config.siteHost = *value;
    if (auto value = lookUp(QStringLiteral("supportEmail")))
        config.supportEmail = *value;
    if (auto value = lookUp(QStringLiteral("xmppCa")))
        config.xmppCaFile = *value;
    if (auto value = lookUp(QStringLiteral("viewerUserName")))
        config.viewerUserName = *value;
    // parse() has already refused a bad port from the command line, so for its options the warning
    // concerns a stored value. A stored 70000 leaves config.xmppPort at its default, which is the
    // number the warning then shows.
    if (auto value = lookUp(QStringLiteral("xmppPort"))) {
        if (auto port = portNumber(*value))
            config.xmppPort = *port;
        else
            Log::warning(QStringLiteral("CommandLine: configuration: xmppPort %1 is not a port, using %2")
                             .arg(*value)
                             .arg(config.xmppPort));
    }
    // The test camera comes from the command line alone and has no stored counterpart.
    config.testCamera = options.testCamera;
    // The path is taken from the open store, because options.settingsFile is empty when --settings
    // was not given.
    config.settingsFile = settings.filePath();
    // Application's constructor applies the same fallback when it sets up the delegate, so the two
    // must stay alike for this value to name the directory the logs are in.
    config.logDirectory = options.logDirectory.isEmpty() ? defaultLogDirectory() : options.logDirectory;
    return config;
}
