// The station service: a local stand-in for the hosted webcam service.
#include "ServiceOptions.h"
#include "StationService.h"

#include "platform/Log.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>

#include <cstdio>

// Exit status: 0 after the help, 2 for a bad command line, 1 when the service cannot start,
// otherwise that of the event loop.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("station-service"));
    QString message;
    bool helpAsked = false;
    const auto options = ServiceOptions::parse(QCoreApplication::arguments(), &message, &helpAsked);
    if (!options) {
        std::fprintf(helpAsked ? stdout : stderr, "%s\n", qPrintable(message));
        return helpAsked ? 0 : 2;
    }
    StationService service(*options);
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "station-service: %s\n", qPrintable(error));
        Log::shutDown();
        return 1;
    }
    TerminationSignals termination;
    // Leaving through quit lets exec return, so the log is shut down and the service destroyed in
    // the normal way.
    QObject::connect(
        &termination, &TerminationSignals::received, &application, [](int) { QCoreApplication::quit(); });
    std::printf("%s\nstation-service: the page is at %s\n", qPrintable(service.readyLine()),
        qPrintable(service.pageAddress()));
    // Output to a pipe is held in a buffer, and exec does not return while the service runs:
    // without the flush, a script waiting for the ready line would not see it.
    std::fflush(stdout);
    const int status = QCoreApplication::exec();
    Log::shutDown();
    return status;
}
