// The connections of the embedded HTTP server that wait: for a request, in the
// order they began waiting, or for their client to take its answers. Their
// deadlines (the whole request within the idle time-out, a head within the
// head time-out of its first byte, some of the answers taken within the output
// time-out) and the choice of which one to close when room is needed. One
// timer for all of them, on the scheduler's clock. Main thread; owned by its
// HttpServer, members by their connections.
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
        bool isWaiting() const { return byWait.linked; }
        bool isSending() const { return byOutput.linked; }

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
        // A request begun, head or body: the candidates to close for room.
        Link byBegun;
        Link byOutput;
        Stage stage = Stage::Idle;
        Time waitStart {};
        Time headStart {};
        Time outputSince {};
    };

    struct Durations {
        std::chrono::milliseconds idle { 10000 };
        std::chrono::milliseconds head { 5000 };
        // A connection that has sent nothing may be closed for room only after this.
        std::chrono::milliseconds evictIdle { 1000 };
        // Answers that the client has taken none of for this long close it.
        std::chrono::milliseconds output { 10000 };
    };

    // `expired` closes the member's connection; it must leave the list.
    HttpWaitList(Scheduler& scheduler, std::function<void(Member&)> expired);
    ~HttpWaitList();
    HttpWaitList(const HttpWaitList&) = delete;
    HttpWaitList& operator=(const HttpWaitList&) = delete;

    void setDurations(const Durations& durations) { times = durations; }
    // Runs when a connection begins a request (it can then be closed for room).
    void setHeadBegun(std::function<void()> hook) { headHook = std::move(hook); }

    // Begins (again) to wait for a request, from now.
    void waitForRequest(Member& member);
    // The first byte of a head has come; or the whole head, and the body follows.
    void headBegun(Member& member);
    void headComplete(Member& member);
    // A whole request has come: no longer waiting for one.
    void leave(Member& member);
    // Answers wait for the client: from now on, or again since it took some of them.
    void outputWaiting(Member& member);
    // Every answer has left.
    void outputSent(Member& member);
    // The connection goes: out of every list.
    void remove(Member& member);

    // The connection to close to make room: the one that has waited longest
    // without a complete request, when it has sent part of one (head or body)
    // or has sent nothing for `evictIdle`; else the oldest partial request;
    // else none.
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
    Queue begun;
    Queue output;
    Timer timer;
    std::optional<Time> armedFor;

    static void append(Queue& queue, Member& member, Member::Link Member::*link);
    static void unlink(Queue& queue, Member& member, Member::Link Member::*link);
    Time deadline(const Member& member) const;
    Member* due(Time now) const;
    std::optional<Time> nextDeadline() const;
    void armFor(Time when);
    void expire();
};
