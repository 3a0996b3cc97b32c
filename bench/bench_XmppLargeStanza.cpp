// bench-needs: testsupport
// The longest hold of the main thread while a large message arrives over
// XMPP: a station session signed in to a real prosody, the service's peer
// sending one message of 1 MB and one of 4 MB, a 10 ms timer on the main
// thread measuring the longest wait between its ticks, from the moment the
// message is handed to the peer's socket until the station is signed in again.
#include "BenchResult.h"
#include "JabberTestStation.h"
#include "ProsodyServer.h"
#include "XmppTestPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {
constexpr std::chrono::milliseconds tick { 10 };
constexpr std::chrono::seconds settleLimit { 60 };
constexpr double holdTargetMs = 100.0;

// Runs the loop until `done` or the limit; false on the limit.
template <typename Done> bool runUntil(Done done, std::chrono::milliseconds limit)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ProsodyServer::Options options;
    options.stanzaSizeLimit = 16 * 1024 * 1024;
    ProsodyServer server(options);
    if (!server.prepare() || !server.addUser("station", "localhost", "secret")
        || !server.addUser("service", "localhost", "svc") || !server.start()) {
        std::fprintf(stderr, "prosody: %s\n", qPrintable(server.error()));
        return 2;
    }
    JabberTestStation station({ "station", "secret", "C42", "localhost", server.port(), server.caFile() });
    XmppTestPeer service;
    if (!runUntil([&] { return station.online(); }, settleLimit)
        || !service.signIn("service@localhost", "svc", server.port(), server.caFile())) {
        std::fprintf(stderr, "not signed in\n");
        return 2;
    }

    bool met = true;
    for (const int megabytes : { 1, 4 }) {
        QElapsedTimer sinceTick;
        qint64 longestMs = 0;
        QTimer ticker;
        ticker.setInterval(tick);
        QObject::connect(
            &ticker, &QTimer::timeout, &app, [&] { longestMs = std::max(longestMs, sinceTick.restart()); });
        const int statusesBefore = station.statuses.size();
        // The peer shares this thread: its own work of writing the message is not the station's.
        service.sendMessage(QStringLiteral("station@localhost/C42"),
            QStringLiteral("startbroadcasting|C42|") + QString(megabytes * 1024 * 1024, QLatin1Char('x')));
        sinceTick.start();
        ticker.start();
        const bool back = runUntil(
            [&] { return station.statuses.size() > statusesBefore && station.online(); }, settleLimit);
        ticker.stop();
        std::printf("%d MB message: station %s, longest main-thread hold %lld ms\n", megabytes,
            back ? "signed in again" : "NOT back", static_cast<long long>(longestMs));
        const QByteArray figure
            = QByteArray::number(megabytes) + " MB XMPP message, longest main-thread hold";
        met = reportResult(figure.constData(), double(longestMs), "<=", holdTargetMs, "%.1f ms",
                  back && longestMs <= holdTargetMs)
            && met;
    }
    return met ? 0 : 1;
}
