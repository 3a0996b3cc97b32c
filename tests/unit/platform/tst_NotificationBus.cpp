/*
 * Checks the bus that carries named notifications from senders to observers. An observer registers
 * a handler under a name, if wanted for one sender only, and post() calls the matching handlers
 * before it returns. Observers and senders are told apart by address alone, which is why plain
 * integers will do for them here. Removing an observer ends all its registrations, even in the
 * middle of a delivery.
 */
#include "platform/NotificationBus.h"

#include <QtTest>

class TestNotificationBus : public QObject {
    Q_OBJECT
private slots:
    void deliversSynchronouslyInsidePost()
    {
        NotificationBus bus;
        int observer = 0;
        QVariant received;
        bus.addObserver(&observer, "A", [&](const Notification& n) { received = n.object; });
        bus.post("A", 42);
        // Checked with no event loop in between, so a delivery put off until later would fail
        // here.
        QCOMPARE(received.toInt(), 42);
    }
    void filtersOnSender()
    {
        NotificationBus bus;
        int observer = 0, mapper = 0, other = 0;
        int calls = 0;
        bus.addObserver(
            &observer, "Work", [&](const Notification&) { ++calls; }, &mapper);
        // The handler is registered for one sender, so neither a post from another nor one without
        // a sender may reach it.
        bus.post("Work", {}, &other);
        bus.post("Work");
        QCOMPARE(calls, 0);
        bus.post("Work", {}, &mapper);
        QCOMPARE(calls, 1);
    }
    void removeObserverDropsEveryName()
    {
        NotificationBus bus;
        int observer = 0;
        int calls = 0;
        bus.addObserver(&observer, "A", [&](const Notification&) { ++calls; });
        bus.addObserver(&observer, "B", [&](const Notification&) { ++calls; });
        // One call must undo both registrations, as it names the observer and not the
        // notification.
        bus.removeObserver(&observer);
        bus.post("A");
        bus.post("B");
        QCOMPARE(calls, 0);
    }
    void observerMayRemoveItselfWhileDelivering()
    {
        NotificationBus bus;
        int first = 0, second = 0;
        int calls = 0;
        // The first handler removes itself and the second while the bus is still delivering. The
        // second must then be skipped in this same post, so the count stays at 1 after both posts.
        bus.addObserver(&first, "A", [&](const Notification&) {
            ++calls;
            bus.removeObserver(&first);
            bus.removeObserver(&second);
        });
        bus.addObserver(&second, "A", [&](const Notification&) { ++calls; });
        bus.post("A");
        bus.post("A");
        QCOMPARE(calls, 1);
    }
    void anObserverDestroyedGetsNoMorePosts()
    {
        struct Observer {
            NotificationBus& bus;
            int& calls;
            Observer(NotificationBus& bus, int& calls)
                : bus(bus)
                , calls(calls)
            {
                bus.addObserver(this, "A", [this](const Notification&) { ++this->calls; });
            }
            // The handler captures this, so the registration must end with the object; a later
            // post would otherwise call into freed memory.
            ~Observer() { bus.removeObserver(this); }
        };
        NotificationBus bus;
        int calls = 0;
        {
            // Lives for the first post only; the second comes after its destructor, and the count
            // must stay at 1.
            Observer observer(bus, calls);
            bus.post("A");
        }
        bus.post("A");
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestNotificationBus)
#include "tst_NotificationBus.moc"
