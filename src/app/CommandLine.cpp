#include "app/CommandLine.h"

#include "platform/Log.h"
#include "platform/SettingsStore.h"

#include <QCommandLineParser>
#include <QDir>

#include <optional>

namespace {
// Option name -> key in the [Configuration] group.
const QList<QPair<QString, QString>>& valueOptions()
{
    static const QList<QPair<QString, QString>> options {
        { QStringLiteral("service-host"), QStringLiteral("serviceHost") },
        { QStringLiteral("site-host"), QStringLiteral("siteHost") },
        { QStringLiteral("support-email"), QStringLiteral("supportEmail") },
        { QStringLiteral("xmpp-port"), QStringLiteral("xmppPort") },
        { QStringLiteral("xmpp-ca"), QStringLiteral("xmppCa") },
    };
    return options;
}

std::optional<int> portNumber(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QString xdgDirectory(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // XDG base directories must be absolute; a relative value is ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallback;
}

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
    const QList<QPair<QString, Action>> verbs { { QStringLiteral("sign-in"), Action::SignIn },
        { QStringLiteral("list-cameras"), Action::ListCameras },
        { QStringLiteral("use-camera"), Action::UseCamera },
        { QStringLiteral("diagnose"), Action::Diagnose } };
    QStringList given;
    for (const auto& verb : verbs) {
        if (parser.isSet(verb.first)) {
            given << verb.first;
            options.action = verb.second;
        }
    }
    if (given.size() > 1)
        return QStringLiteral("--%1 and --%2 cannot be used together").arg(given.value(0), given.value(1));
    options.signInUser = parser.value(QStringLiteral("sign-in"));
    options.useCamera = parser.value(QStringLiteral("use-camera"));
    if (options.action == Action::SignIn && options.signInUser.trimmed().isEmpty())
        return QStringLiteral("--sign-in needs the account's user name");
    if (options.action == Action::UseCamera && options.useCamera.trimmed().isEmpty())
        return QStringLiteral("--use-camera needs a camera's name or id");
    return {};
}
} // namespace

CommandLineOptions CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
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
    parser.addOption({ QStringLiteral("log-level"), {}, QStringLiteral("LEVEL") });
    parser.addOption({ QStringLiteral("version"), {} });
    parser.addOption({ { QStringLiteral("help"), QStringLiteral("h") }, {} });
    for (const auto& option : valueOptions())
        parser.addOption({ option.first, {}, QStringLiteral("VALUE") });

    if (!parser.parse(QStringList { QStringLiteral("zelvanor") } + arguments))
        return failure(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    CommandLineOptions options;
    options.settingsFile = parser.value(QStringLiteral("settings"));
    options.logDirectory = parser.value(QStringLiteral("log-dir"));
    options.testCamera = parser.isSet(QStringLiteral("test-camera"));
    options.portMapping = !parser.isSet(QStringLiteral("no-port-mapping"));
    options.headless = parser.isSet(QStringLiteral("headless"));
    options.passwordFile = parser.value(QStringLiteral("password-file"));
    options.cameraName = parser.value(QStringLiteral("camera-name"));
    if (parser.isSet(QStringLiteral("log-level"))) {
        options.logLevel = parser.value(QStringLiteral("log-level"));
        if (!Log::levelNamed(options.logLevel))
            return failure(QStringLiteral("--log-level needs one of debug, info, warning, error"));
    }
    if (const QString error = readVerb(parser, options); !error.isEmpty())
        return failure(error);
    if (parser.isSet(QStringLiteral("help")))
        options.action = CommandLineOptions::Action::ShowHelp;
    else if (parser.isSet(QStringLiteral("version")))
        options.action = CommandLineOptions::Action::ShowVersion;
    for (const auto& option : valueOptions()) {
        if (parser.isSet(option.first))
            options.configuration.insert(option.second, parser.value(option.first));
    }
    if (options.configuration.contains(QStringLiteral("xmppPort"))
        && !portNumber(options.configuration.value(QStringLiteral("xmppPort"))))
        return failure(QStringLiteral("--xmpp-port needs a port number from 1 to 65535"));
    return options;
}

QString CommandLine::usage()
{
    return QStringLiteral(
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
        "  --log-level LEVEL      debug (default, every line), info, warning or error\n"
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
        "                         camera, local server, router, reachability) and print one line\n"
        "                         per area: ok|warn|fail AREA: text; 0 when none fails, else 1.\n"
        "                         When a station runs on the settings file, prints that station's\n"
        "                         own report (asked over its local socket) and checks nothing\n"
        "                         itself. Otherwise signs in to XMPP and out, maps a port and\n"
        "                         removes it; sends no heartbeat and uploads nothing; ends\n"
        "                         within 45 s\n"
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
        "\n"
        "Exit status: 0 done (also after SIGTERM, SIGINT or SIGHUP), 1 refused or\n"
        "failed, 2 bad input, 3 already running with this settings file (the running\n"
        "station is asked to show its main window).\n")
        .arg(defaultSettingsFile(), defaultLogDirectory());
}

QString CommandLine::versionText()
{
    return QStringLiteral("Zelvanor %1\n").arg(QStringLiteral(ZELVANOR_VERSION));
}

QString CommandLine::defaultSettingsFile()
{
    return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"))
        + QStringLiteral("/Zelvanor/Zelvanor.conf");
}

QString CommandLine::defaultLogDirectory()
{
    return xdgDirectory("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/Zelvanor/logs");
}

Configuration CommandLine::configuration(const CommandLineOptions& options, const SettingsStore& settings)
{
    auto lookUp = [&](const QString& key) -> std::optional<QString> {
        if (options.configuration.contains(key))
            return options.configuration.value(key);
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
    if (auto value = lookUp(QStringLiteral("xmppPort"))) {
        if (auto port = portNumber(*value))
            config.xmppPort = *port;
        else
            Log::warning(QStringLiteral("CommandLine: configuration: xmppPort %1 is not a port, using %2")
                             .arg(*value)
                             .arg(config.xmppPort));
    }
    config.testCamera = options.testCamera;
    config.settingsFile = settings.filePath();
    config.logDirectory = options.logDirectory.isEmpty() ? defaultLogDirectory() : options.logDirectory;
    return config;
}
