// The connections of the embedded HTTP server that wait for a request, in the
// order they began waiting: their deadlines (the whole request within the idle
// time-out, a head within the head time-out of its first byte) and the choice
// of which one to close when room is needed. One timer for all of them, on
// the scheduler's clock. Main thread; owned by its HttpServer, members by
// their connections.
#pragma once

#include "platform/Scheduler.h"

#include <chrono>
#include <functional>
#include <optional>

class HttpWaitList {
public:
    // A moment on the scheduler's clock.
    using Time = std::chrono::milliseconds;
    enum class Stage { Idle, Head, Body };

    // A connection's place in the list; it leaves the list when destroyed.
    class Member {
    public:
        Member() = default;
        ~Member();
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;
        bool isWaiting() const { return list != nullptr; }

    private:
        friend class HttpWaitList;
        struct Link {
            Member* previous = nullptr;
            Member* next = nullptr;
            bool linked = false;
        };
        HttpWaitList* list = nullptr;
        Link byWait;
        Link byHead;
        Stage stage = Stage::Idle;
        Time waitStart {};
        Time headStart {};
    };

    struct Durations {
        std::chrono::milliseconds idle { 10000 };
        std::chrono::milliseconds head { 5000 };
        // A connection that has sent nothing may be closed for room only after this.
        std::chrono::milliseconds evictIdle { 1000 };
    };

    // `expired` closes the member's connection; it must leave the list.
    HttpWaitList(Scheduler& scheduler, std::function<void(Member&)> expired);
    ~HttpWaitList();
    HttpWaitList(const HttpWaitList&) = delete;
    HttpWaitList& operator=(const HttpWaitList&) = delete;

    void setDurations(const Durations& durations) { times = durations; }
    // Runs when a connection begins a head (it can then be closed for room).
    void setHeadBegun(std::function<void()> hook) { headHook = std::move(hook); }

    // Begins (again) to wait for a request, from now.
    void waitForRequest(Member& member);
    // The first byte of a head has come; or the whole head, and the body follows.
    void headBegun(Member& member);
    void headComplete(Member& member);
    // A whole request has come, or the connection goes.
    void leave(Member& member);

    // The connection to close to make room: the one that has waited longest
    // without a complete head, when it has sent part of one or has sent nothing
    // for `evictIdle`; else the oldest partial head; else none.
    Member* victim(Time now) const;
    // When victim() will find one at the latest, if nothing else changes.
    std::optional<Time> nextVictimTime() const;

private:
    struct Queue {
        Member* first = nullptr;
        Member* last = nullptr;
    };
    Scheduler& scheduler;
    std::function<void(Member&)> expired;
    std::function<void()> headHook;
    Durations times;
    Queue waiting;
    Queue heads;
    Timer timer;
    std::optional<Time> armedFor;

    static void append(Queue& queue, Member& member, Member::Link Member::*link);
    static void unlink(Queue& queue, Member& member, Member::Link Member::*link);
    Time deadline(const Member& member) const;
    void armFor(Time when);
    void expire();
};
