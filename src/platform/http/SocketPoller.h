// Readiness of many sockets through one epoll set that the Qt event loop sees
// as a single socket notifier, so the loop's own work does not grow with the
// number of sockets. Level-triggered. Main thread; owned by its user, which
// removes every socket before it goes.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

class QSocketNotifier;
struct epoll_event;

class SocketPoller : public QObject {
    Q_OBJECT
public:
    class Watcher {
    public:
        // `events` holds the EPOLL* flags that were raised.
        virtual void socketReady(quint32 events) = 0;

    protected:
        ~Watcher() = default;
    };

    explicit SocketPoller(QObject* parent = nullptr);
    ~SocketPoller() override;

    // `events` are EPOLLIN and EPOLLOUT flags; errors and hang-ups always count.
    bool add(int descriptor, quint32 events, Watcher* watcher);
    void change(int descriptor, quint32 events, Watcher* watcher);
    // From here on the watcher is not called, not even for readiness already
    // collected in a delivery under way (a handler may run a nested event loop).
    void remove(int descriptor, Watcher* watcher);

private:
    struct Batch {
        epoll_event* events;
        int count;
    };
    int epollDescriptor = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<Batch*> deliveries;

    void deliver();
};
