#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/DiagnoseCommand.h"
#include "app/Headless.h"
#include "app/HeadlessWindows.h"
#include "app/LogLevelChoice.h"
#include "app/PauseCommand.h"
#include "app/TerminalCommands.h"
#include "app/TerminalSignIn.h"
#include "platform/Log.h"
#include "platform/PasswordFile.h"
#include "platform/StationDoorbell.h"
#include "platform/StationLock.h"
#include "platform/Translations.h"
#include "ui/ApplicationWindows.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {
// Two different cases leave password empty: no file was named (usable stays true) and a file could
// not be read (usable is false).
struct PasswordSource {
    bool usable = true;
    // From the password file or the service manager's credential; else the keyring.
    std::optional<QString> password;
};

// A file that may not be used ends the program with status 2.
PasswordSource passwordSource(const CommandLineOptions& options)
{
    // The command line option wins over the credential file.
    const QString file
        = options.passwordFile.isEmpty() ? PasswordFile::credentialFile() : options.passwordFile;
    if (file.isEmpty())
        return {};
    const PasswordFile::Read read = PasswordFile::read(file);
    if (!read.password)
        std::fprintf(stderr, "zelvanor: --password-file %s\n", qPrintable(read.error));
    return { read.password.has_value(), read.password };
}

int runVerb(const CommandLineOptions& options, const std::optional<QString>& password)
{
    switch (options.action) {
    case CommandLineOptions::Action::SignIn:
        return TerminalSignIn::run(options, password);
    case CommandLineOptions::Action::Diagnose:
        return DiagnoseCommand::run(
            options, password ? std::make_unique<FileSecretStore>(*password) : nullptr);
    case CommandLineOptions::Action::ListCameras:
        return TerminalCommands::listCameras(options);
    case CommandLineOptions::Action::UseCamera:
        return TerminalCommands::useCamera(options);
    case CommandLineOptions::Action::Pause:
    case CommandLineOptions::Action::Resume:
        return PauseCommand::run(options, options.action == CommandLineOptions::Action::Pause);
    default:
        return 2;
    }
}
} // namespace

int main(int argc, char** argv)
{
    Log::captureQtMessages();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLineOptions options = CommandLine::parse(arguments);
    if (options.action == CommandLineOptions::Action::ShowHelp
        || options.action == CommandLineOptions::Action::Fail) {
        // Parsed again once the user's language is installed, so that the
        // error and the help are written in it.
        int qtArgc = 1;
        QCoreApplication terminal(qtArgc, argv);
        Translations::install();
        options = CommandLine::parse(arguments);
        if (options.action == CommandLineOptions::Action::ShowHelp) {
            std::fputs(qPrintable(CommandLine::usage()), stdout);
            return 0;
        }
        std::fprintf(
            stderr, "zelvanor: %s\n\n%s", qPrintable(options.error), qPrintable(CommandLine::usage()));
        return 2;
    }
    if (options.action == CommandLineOptions::Action::ShowVersion) {
        std::fputs(qPrintable(CommandLine::versionText()), stdout);
        return 0;
    }
    const bool verb = options.action != CommandLineOptions::Action::Run;
    Log::setLevel(LogLevelChoice::atStart(options.logLevel, verb));
    const Headless::Choice headless
        = Headless::choose(options.headless, QProcessEnvironment::systemEnvironment());
    options.headless = headless.headless;
    // Chosen before the Qt application exists, so it never looks for a display.
    if (headless.headless || verb)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!headless.reason.isEmpty())
        Log::warning(headless.reason);
    // Qt sees only the program name: every argument is ours. A headless
    // station shows no widget, so it does without the widget toolkit.
    int qtArgc = 1;
    const bool windowless = options.headless && !verb;
    const std::unique_ptr<QGuiApplication> qtApplication = windowless
        ? std::make_unique<QGuiApplication>(qtArgc, argv)
        : std::make_unique<QApplication>(qtArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvanor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELVANOR_VERSION));
    // A headless station speaks only through its log, which stays English.
    if (verb || !options.headless)
        Translations::install();
    const PasswordSource password = passwordSource(options);
    if (!password.usable)
        return 2;
    if (verb)
        return runVerb(options, password.password);
    if (options.settingsFile.isEmpty())
        options.settingsFile = CommandLine::defaultSettingsFile();
    // Held until the program ends; taken before the settings are opened.
    StationLock stationLock(options.settingsFile);
    if (stationLock.acquire() == StationLock::Outcome::HeldByAnother) {
        std::fputs(qPrintable(QCoreApplication::translate(
                       "main", "Zelvanor is already running with this settings file (pid %1)\n")
                                  .arg(stationLock.holder())),
            stderr);
        // What the user most likely wanted is the running station's window.
        if (!options.headless)
            StationDoorbell::ring(options.settingsFile, 500);
        return 3;
    }
    std::unique_ptr<SecretStore> secrets;
    if (password.password)
        secrets = std::make_unique<FileSecretStore>(*password.password);
    Application application(
        options, windowless ? HeadlessWindows::factory() : ApplicationWindows::factory(), std::move(secrets));
    return application.run();
}
