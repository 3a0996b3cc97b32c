/*
 * The handler writes each signal's number as one byte into a socket pair, and a notifier on the
 * other end wakes the event loop, where received() is emitted. The ends are file-scope state
 * because a signal handler is given no object. Handlers are installed after the pair exists and
 * reset before it is closed.
 */
#include "platform/TerminationSignals.h"

#include "platform/Log.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = { -1, -1 };
// SIGHUP comes when the terminal that started the program closes.
const int watchedSignals[] = { SIGTERM, SIGINT, SIGHUP };

void onSignal(int signalNumber)
{
    // Only async-signal-safe work here: one byte into the pipe.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The socket does not block, so with a full buffer the byte is dropped instead of stalling the
    // interrupted thread.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : watchedSignals)
        sigaction(signalNumber, &action, nullptr);
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        Log::warning(QStringLiteral(
            "TerminationSignals: TerminationSignals: no signal pipe, signals end the process"));
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    setHandler(onSignal);
}

TerminationSignals::~TerminationSignals()
{
    // Without a notifier no handler was installed.
    if (!notifier)
        return;
    setHandler(SIG_DFL);
    notifier.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readPending()
{
    unsigned char byte = 0;
    // One wake-up may cover several signals; the read fails once none is left.
    while (::read(pipeEnds[0], &byte, 1) == 1)
        emit received(byte);
}
