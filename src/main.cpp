#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/StationLock.h"
#include "ui/ApplicationWindows.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLineOptions options = CommandLine::parse(arguments);
    switch (options.action) {
    case CommandLineOptions::Action::ShowHelp:
        std::fputs(qPrintable(CommandLine::usage()), stdout);
        return 0;
    case CommandLineOptions::Action::ShowVersion:
        std::fputs(qPrintable(CommandLine::versionText()), stdout);
        return 0;
    case CommandLineOptions::Action::Fail:
        std::fprintf(stderr, "zelvanor: %s\n\n%s", qPrintable(options.error), qPrintable(CommandLine::usage()));
        return 2;
    case CommandLineOptions::Action::Run:
        break;
    }
    // Qt sees only the program name: every argument is ours.
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvanor"));
    QApplication::setApplicationVersion(QStringLiteral(ZELVANOR_VERSION));
    if (options.settingsFile.isEmpty())
        options.settingsFile = CommandLine::defaultSettingsFile();
    // Held until the program ends; taken before the settings are opened.
    StationLock stationLock(options.settingsFile);
    if (stationLock.acquire() == StationLock::Outcome::HeldByAnother) {
        std::fprintf(stderr, "Zelvanor is already running with this settings file (pid %lld)\n",
            static_cast<long long>(stationLock.holder()));
        return 3;
    }
    Application application(options, ApplicationWindows::factory());
    return application.run();
}
