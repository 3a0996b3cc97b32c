#include "app/Application.h"
#include "app/CommandLine.h"
#include "ui/ApplicationWindows.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineOptions options = CommandLine::parse(arguments);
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
    Application application(options, ApplicationWindows::factory());
    return application.run();
}
