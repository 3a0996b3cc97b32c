// The embedded server's deadlines and its choice of a connection to close for
// room, on virtual time: which connection goes, and exactly when.
#include "platform/http/HttpWaitList.h"

#include "ManualScheduler.h"

#include <QtTest>

#include <array>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Each value makes run() call one method of the list, so that a test row can spell out a
// connection's history as data.
enum class Action { Wait, Head, Complete, Leave, Output, Sent };
struct Step {
    // Virtual time since the scheduler's start, not since the previous step; the steps of a row
    // must therefore be in order of time.
    int atMs;
    int member;
    Action action;
};
using Steps = std::vector<Step>;

// Two connections' places in one list, driven by steps at given virtual times.
struct Fixture {
    // The list is built with this scheduler, and its expiry handler uses the fields above it, so
    // they are declared first and outlive it.
    ManualScheduler scheduler;
    std::array<HttpWaitList::Member, 2> members;
    std::vector<int> expired;
    std::vector<std::chrono::milliseconds> expiredAt;
    int headsBegun = 0;
    // By the time the handler is called the member must already be out of both states. Its index
    // is found from its address within the array, so the members must stay there.
    HttpWaitList list { scheduler, [this](HttpWaitList::Member& member) {
                           QVERIFY(!member.isWaiting() && !member.isSending());
                           expired.push_back(static_cast<int>(&member - members.data()));
                           expiredAt.push_back(scheduler.now());
                       } };

    // Counts how often the list reports the start of a head, apart from the deadlines.
    Fixture()
    {
        list.setHeadBegun([this] { ++headsBegun; });
    }

    void run(const Steps& steps)
    {
        for (const Step& step : steps) {
            // Moves the clock forward by the difference to the step's time. A deadline that falls
            // due on the way expires before the step is carried out.
            scheduler.advance(std::chrono::milliseconds(step.atMs) - scheduler.now());
            HttpWaitList::Member& member = members.at(static_cast<std::size_t>(step.member));
            switch (step.action) {
            case Action::Wait:
                list.waitForRequest(member);
                break;
            case Action::Head:
                list.headBegun(member);
                break;
            case Action::Complete:
                list.headComplete(member);
                break;
            case Action::Leave:
                list.leave(member);
                break;
            case Action::Output:
                list.outputWaiting(member);
                break;
            case Action::Sent:
                list.outputSent(member);
                break;
            }
        }
    }
    int victim() const
    {
        // Asks for the time the scheduler stands at, which after run() is that of the last step. A
        // null answer becomes -1, otherwise the pointer gives the index.
        const HttpWaitList::Member* found = list.victim(scheduler.now());
        return found ? static_cast<int>(found - members.data()) : -1;
    }
};
} // namespace

Q_DECLARE_METATYPE(Steps)

class TestHttpWaitList : public QObject {
    Q_OBJECT
private slots:
    // Idle 10 s, head 5 s, output 10 s: when the one connection is closed.
    void closesAtTheEarlierDeadline_data()
    {
        QTest::addColumn<Steps>("steps");
        // The time of expiry counted from zero, or -1 where the connection must never be closed.
        QTest::addColumn<int>("closedAtMs");
        QTest::newRow("nothing sent: the idle time-out") << Steps { { 0, 0, Action::Wait } } << 10000;
        // The head, begun at 1000, must be whole by 6000, before the idle deadline at 10000.
        QTest::newRow("a head begun early: the head time-out")
            << Steps { { 0, 0, Action::Wait }, { 1000, 0, Action::Head } } << 6000;
        // The head would have until 13000, but beginning one does not put off the idle deadline at
        // 10000.
        QTest::newRow("a head begun late: still the idle time-out")
            << Steps { { 0, 0, Action::Wait }, { 8000, 0, Action::Head } } << 10000;
        // Had the second call restarted the head's time, the close would come at 9000 instead of
        // 6000.
        QTest::newRow("more bytes of the same head restart nothing")
            << Steps { { 0, 0, Action::Wait }, { 1000, 0, Action::Head }, { 4000, 0, Action::Head } } << 6000;
        // Completing the head takes away the deadline at 6000. The idle one, running since 0,
        // stays.
        QTest::newRow("a complete head, the body slow: the idle time-out") << Steps { { 0, 0, Action::Wait },
            { 1000, 0, Action::Head }, { 2000, 0, Action::Complete } } << 10000;
        // The new wait at 4000 starts a fresh idle time: 4000 + 10000 = 14000.
        QTest::newRow("answered, then waiting again: from the answer") << Steps { { 0, 0, Action::Wait },
            { 1000, 0, Action::Head }, { 2000, 0, Action::Complete }, { 4000, 0, Action::Wait } }
                                                                       << 14000;
        QTest::newRow("gone: never") << Steps { { 0, 0, Action::Wait }, { 3000, 0, Action::Leave } } << -1;
        QTest::newRow("answers nobody takes: the output time-out")
            << Steps { { 0, 0, Action::Output } } << 10000;
        // Each report of waiting output starts its 10 s anew, so the second one moves the close
        // from 10000 to 14000.
        QTest::newRow("answers taken now and then: from the last take")
            << Steps { { 0, 0, Action::Output }, { 4000, 0, Action::Output } } << 14000;
        QTest::newRow("every answer sent: never")
            << Steps { { 0, 0, Action::Output }, { 3000, 0, Action::Sent } } << -1;
        // Two deadlines run side by side here: output at 10000 and, from the wait at 5000, idle at
        // 15000.
        QTest::newRow("waiting for a request, answers left: the earlier deadline")
            << Steps { { 0, 0, Action::Output }, { 5000, 0, Action::Wait } } << 10000;
        // Leaving ends the wait, whose deadline was 10000, but not the output's, which is 1000 +
        // 10000.
        QTest::newRow("a request is complete, answers still left: the output time-out")
            << Steps { { 0, 0, Action::Wait }, { 1000, 0, Action::Output }, { 2000, 0, Action::Leave } }
            << 11000;
    }
    void closesAtTheEarlierDeadline()
    {
        QFETCH(Steps, steps);
        QFETCH(int, closedAtMs);
        Fixture f;
        f.run(steps);
        // Beyond nothing expiring within the hour, no timer may be left in the scheduler for a
        // connection that is done.
        if (closedAtMs < 0) {
            f.scheduler.advance(1h);
            QVERIFY(f.expired.empty());
            QCOMPARE(f.scheduler.pendingCount(), 0);
            return;
        }
        // Stops one millisecond short, where the member must still be held, then takes that last
        // step. This pins the deadline to the millisecond.
        f.scheduler.advance(std::chrono::milliseconds(closedAtMs - 1) - f.scheduler.now());
        QVERIFY(f.expired.empty());
        QVERIFY(f.members[0].isWaiting() || f.members[0].isSending());
        f.scheduler.advance(1ms);
        QCOMPARE(f.expired, std::vector<int> { 0 });
        QVERIFY(!f.members[0].isWaiting() && !f.members[0].isSending());
        // A member that has expired must not be reported a second time.
        f.scheduler.advance(1h);
        QCOMPARE(f.expired.size(), std::size_t(1));
    }

    void eachConnectionGoesAtItsOwnDeadline()
    {
        Fixture f;
        // The second one's head deadline comes before the first one's idle deadline.
        f.run({ { 0, 0, Action::Wait }, { 1000, 1, Action::Wait }, { 2000, 1, Action::Head } });
        // Three steps, but only the one Head step may reach the callback.
        QCOMPARE(f.headsBegun, 1);
        f.scheduler.advance(1h);
        // The second is due at 2000 + 5000 = 7000 and the first at 10000, so the later arrival
        // goes first. After the first expiry the list must still wake for the other one.
        QCOMPARE(f.expired, (std::vector<int> { 1, 0 }));
        QCOMPARE(f.expiredAt, (std::vector<std::chrono::milliseconds> { 7000ms, 10000ms }));
    }

    void theDurationsAreTheServersOwn()
    {
        Fixture f;
        // The idle time, the head's time and the silence before eviction, in this order. The head
        // begun at 150 thus ends at 250, and the first connection's idle time at 300.
        f.list.setDurations({ 300ms, 100ms, 50ms });
        f.run({ { 0, 0, Action::Wait }, { 0, 1, Action::Wait }, { 150, 1, Action::Head } });
        // Silent for longer than 50 ms, the oldest may go (after 1 s, only the head could).
        QCOMPARE(f.victim(), 0);
        f.scheduler.advance(1h);
        QCOMPARE(f.expired, (std::vector<int> { 1, 0 }));
        QCOMPARE(f.expiredAt, (std::vector<std::chrono::milliseconds> { 250ms, 300ms }));
    }

    // Evicting after 1 s of silence: which one is closed for room at the last
    // step's time, and when one will be at the latest if nothing changes.
    void choosesTheConnectionToCloseForRoom_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("victim");
        // The earliest time at which a connection may be closed for room. It can lie in the past,
        // and is -1 when nobody is a candidate.
        QTest::addColumn<int>("nextVictimAtMs");
        QTest::newRow("nobody waits") << Steps {} << -1 << -1;
        // A connection with a request begun may go at once, so the time is 500. Silence alone
        // would have given 1000.
        QTest::newRow("the oldest has begun a head")
            << Steps { { 0, 0, Action::Wait }, { 0, 1, Action::Wait }, { 500, 0, Action::Head } } << 0 << 500;
        // Both are candidates at 1000, the first through its second of silence and the other
        // through its head. The one that has waited longest goes.
        QTest::newRow("the oldest has sent nothing for long enough")
            << Steps { { 0, 0, Action::Wait }, { 200, 1, Action::Wait }, { 1000, 1, Action::Head } } << 0
            << 1000;
        // At 500 the first has been silent for only half a second and is not yet a candidate, so
        // the newer one goes.
        QTest::newRow("the oldest has sent nothing for a short while; a newer one has begun a head")
            << Steps { { 0, 0, Action::Wait }, { 100, 1, Action::Wait }, { 500, 1, Action::Head } } << 1
            << 500;
        // At 900 neither has been silent for a second. The first will have been at 1000; the
        // other's wait was restarted and lasts until 1900.
        QTest::newRow("nobody for a short while") << Steps { { 0, 0, Action::Wait }, { 400, 1, Action::Wait },
            { 900, 1, Action::Wait } } << -1 << 1000;
        // The silent one becomes a candidate at 1000 too. Completing the head does not change the
        // time 100, when the request began.
        QTest::newRow("the oldest sends its body slowly: it goes before one that has sent nothing")
            << Steps { { 0, 0, Action::Wait }, { 0, 1, Action::Wait }, { 100, 0, Action::Head },
                   { 1000, 0, Action::Complete } }
            << 0 << 100;
        QTest::newRow("a body is a request begun")
            << Steps { { 0, 0, Action::Wait }, { 100, 0, Action::Head }, { 5000, 0, Action::Complete } } << 0
            << 100;
        // Complete without Head before it counts as the beginning of the request, here at 300.
        QTest::newRow("a whole head in one read begins a request too")
            << Steps { { 0, 0, Action::Wait }, { 200, 1, Action::Wait }, { 300, 1, Action::Complete } } << 1
            << 300;
        QTest::newRow("answered bodies are no longer candidates") << Steps { { 0, 0, Action::Wait },
            { 100, 0, Action::Head }, { 200, 0, Action::Complete }, { 300, 0, Action::Leave } }
                                                                  << -1 << -1;
    }
    void choosesTheConnectionToCloseForRoom()
    {
        QFETCH(Steps, steps);
        QFETCH(int, victim);
        QFETCH(int, nextVictimAtMs);
        Fixture f;
        f.run(steps);
        // A closed connection would no longer be a candidate, so the steps must stay ahead of
        // every deadline. The closest is the head completed at 5000, due at 5100.
        QVERIFY(f.expired.empty());
        QCOMPARE(f.victim(), victim);
        const auto next = f.list.nextVictimTime();
        // The time is optional: an empty one becomes -1, as in the table.
        QCOMPARE(next ? int(next->count()) : -1, nextVictimAtMs);
    }
};

QTEST_GUILESS_MAIN(TestHttpWaitList)
#include "tst_HttpWaitList.moc"
