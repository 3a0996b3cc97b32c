/*
 * Gathers the readiness of many sockets in one epoll set, whose own descriptor a single
 * QSocketNotifier watches. When that fires, deliver() collects a batch and hands its flags to the
 * watchers stored as event data. Batches in progress are listed in deliveries, so remove() can
 * blank a watcher in them even from inside a handler.
 */
#include "platform/http/SocketPoller.h"

#include "platform/Log.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace {
// Readiness handed out per turn of the event loop; the rest waits for the next
// turn, so timers and other sources get their share under load.
constexpr int eventsPerTurn = 128;
} // namespace

SocketPoller::SocketPoller(QObject* parent)
    : QObject(parent)
    , epollDescriptor(::epoll_create1(EPOLL_CLOEXEC))
{
    if (epollDescriptor < 0) {
        Log::error(QStringLiteral("SocketPoller: epoll_create1 failed - %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
        // Without a descriptor there is no notifier, and add() returns false.
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(epollDescriptor, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &SocketPoller::deliver);
}

SocketPoller::~SocketPoller()
{
    // The notifier must go before the descriptor it watches is closed.
    notifier.reset();
    if (epollDescriptor >= 0)
        ::close(epollDescriptor);
}

bool SocketPoller::add(int descriptor, quint32 events, Watcher* watcher)
{
    epoll_event event {};
    event.events = events;
    event.data.ptr = watcher;
    return epollDescriptor >= 0 && ::epoll_ctl(epollDescriptor, EPOLL_CTL_ADD, descriptor, &event) == 0;
}

void SocketPoller::change(int descriptor, quint32 events, Watcher* watcher)
{
    epoll_event event {};
    event.events = events;
    event.data.ptr = watcher;
    ::epoll_ctl(epollDescriptor, EPOLL_CTL_MOD, descriptor, &event);
}

void SocketPoller::remove(int descriptor, Watcher* watcher)
{
    ::epoll_ctl(epollDescriptor, EPOLL_CTL_DEL, descriptor, nullptr);
    // Nested event loops can leave several batches unfinished, so all of them are searched.
    for (Batch* batch : deliveries) {
        for (int i = 0; i < batch->count; ++i) {
            if (batch->events[i].data.ptr == watcher)
                batch->events[i].data.ptr = nullptr;
        }
    }
}

void SocketPoller::deliver()
{
    epoll_event events[eventsPerTurn];
    // A zero timeout keeps the event loop from blocking here. Sockets beyond the batch stay ready
    // and raise the notifier again.
    const int count = ::epoll_wait(epollDescriptor, events, eventsPerTurn, 0);
    if (count <= 0)
        return;
    Batch batch { events, count };
    deliveries.push_back(&batch);
    // A watcher may run a nested event loop, and that loop may end the poller.
    const QPointer<SocketPoller> alive(this);
    for (int i = 0; i < count; ++i) {
        auto* watcher = static_cast<Watcher*>(events[i].data.ptr);
        if (!watcher)
            continue;
        watcher->socketReady(events[i].events);
        // The poller is gone, and deliveries with it, so not even the pop below may run.
        if (!alive)
            return;
    }
    deliveries.pop_back();
}
