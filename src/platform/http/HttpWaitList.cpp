/*
 * Times out connections that wait for a request or for their output to leave, with one timer for
 * all. Members are linked into queues by wait, head, begun request and output; each is appended at
 * the tail with the current time, so the front is the oldest and only fronts need checking. The
 * server reports progress through the public calls, and expire() hands overdue members to the
 * callback. The same queues tell which connection may be closed to make room.
 */
#include "platform/http/HttpWaitList.h"

#include <algorithm>

HttpWaitList::Member::~Member()
{
    // Queues hold bare pointers to members, so one that dies while queued must unlink itself.
    if (list)
        list->remove(*this);
}

HttpWaitList::HttpWaitList(Scheduler& timers, std::function<void(Member&)> onExpired)
    : scheduler(timers)
    , expired(std::move(onExpired))
{
}

HttpWaitList::~HttpWaitList()
{
    // Members may outlive the list; removing them clears their pointer to it, which their
    // destructor would otherwise follow.
    while (waiting.first)
        remove(*waiting.first);
    while (output.first)
        remove(*output.first);
}

void HttpWaitList::append(Queue& queue, Member& member, Member::Link Member::*link)
{
    // `link` picks the pair of pointers that belongs to this queue, which lets one member stand in
    // several queues at once. It must not already be in this one.
    Member::Link& mine = member.*link;
    mine.previous = queue.last;
    mine.next = nullptr;
    mine.linked = true;
    if (queue.last)
        (queue.last->*link).next = &member;
    else
        queue.first = &member;
    queue.last = &member;
}

void HttpWaitList::unlink(Queue& queue, Member& member, Member::Link Member::*link)
{
    Member::Link& mine = member.*link;
    // Lets leave() try all its queues without knowing which the member is in.
    if (!mine.linked)
        return;
    if (mine.previous)
        (mine.previous->*link).next = mine.next;
    else
        queue.first = mine.next;
    if (mine.next)
        (mine.next->*link).previous = mine.previous;
    else
        queue.last = mine.previous;
    mine = Member::Link();
}

void HttpWaitList::waitForRequest(Member& member)
{
    // Leaving first puts a member that already waits back at the tail, with a fresh start time.
    leave(member);
    member.list = this;
    member.stage = Stage::Idle;
    member.waitStart = scheduler.now();
    append(waiting, member, &Member::byWait);
    armFor(member.waitStart + times.idle);
}

void HttpWaitList::headBegun(Member& member)
{
    // Only the first bytes of a request count: later calls must not push headStart on.
    if (member.list != this || !member.isWaiting() || member.stage != Stage::Idle)
        return;
    member.stage = Stage::Head;
    member.headStart = scheduler.now();
    append(heads, member, &Member::byHead);
    append(begun, member, &Member::byBegun);
    armFor(member.headStart + times.head);
    if (headHook)
        headHook();
}

void HttpWaitList::headComplete(Member& member)
{
    if (member.list != this || !member.isWaiting() || member.stage == Stage::Body)
        return;
    // A whole head in one read began the request too.
    const bool beginsHere = member.stage == Stage::Idle;
    if (beginsHere) {
        member.headStart = scheduler.now();
        append(begun, member, &Member::byBegun);
    }
    // The head limit ends here, but the limit on the whole request still runs from waitStart.
    unlink(heads, member, &Member::byHead);
    member.stage = Stage::Body;
    if (beginsHere && headHook)
        headHook();
}

void HttpWaitList::leave(Member& member)
{
    if (member.list != this)
        return;
    unlink(waiting, member, &Member::byWait);
    unlink(heads, member, &Member::byHead);
    unlink(begun, member, &Member::byBegun);
    member.stage = Stage::Idle;
    // While output is pending the list must stay set, or outputSent() would turn the member away
    // and leave it queued.
    if (!member.isSending())
        member.list = nullptr;
}

void HttpWaitList::outputWaiting(Member& member)
{
    if (member.list && member.list != this)
        return;
    // Each call moves the member to the tail and restarts its send time-out.
    unlink(output, member, &Member::byOutput);
    member.list = this;
    member.outputSince = scheduler.now();
    append(output, member, &Member::byOutput);
    armFor(member.outputSince + times.output);
}

void HttpWaitList::outputSent(Member& member)
{
    if (member.list != this)
        return;
    unlink(output, member, &Member::byOutput);
    if (!member.isWaiting())
        member.list = nullptr;
}

void HttpWaitList::remove(Member& member)
{
    leave(member);
    outputSent(member);
}

HttpWaitList::Member* HttpWaitList::victim(Time now) const
{
    // Past the oldest that has sent nothing for a short while only, every later one is younger.
    if (Member* oldest = waiting.first) {
        if (oldest->stage != Stage::Idle || now - oldest->waitStart >= times.evictIdle)
            return oldest;
    }
    // Any member that has begun a request may go at once, the earliest begun first; null when
    // there is none.
    return begun.first;
}

std::optional<HttpWaitList::Time> HttpWaitList::nextVictimTime() const
{
    // This moment has already passed, meaning that a victim is available now.
    if (begun.first)
        return begun.first->headStart;
    // Nobody has begun a request: the oldest has sent nothing.
    if (waiting.first)
        return waiting.first->waitStart + times.evictIdle;
    return std::nullopt;
}

HttpWaitList::Time HttpWaitList::deadline(const Member& member) const
{
    const Time whole = member.waitStart + times.idle;
    // With 10000 ms for the whole and 5000 for the head, a wait from 0 whose first byte comes at
    // 2000 ends at 7000; one begun at 7000 ends at 10000, not 12000.
    return member.stage == Stage::Head ? std::min(whole, member.headStart + times.head) : whole;
}

void HttpWaitList::armFor(Time when)
{
    // A later deadline is found when the earlier one fires.
    if (armedFor && *armedFor <= when)
        return;
    armedFor = when;
    timer = scheduler.singleShot(std::max(Time(0), when - scheduler.now()), [this] { expire(); });
}

HttpWaitList::Member* HttpWaitList::due(Time now) const
{
    if (waiting.first && deadline(*waiting.first) <= now)
        return waiting.first;
    // A later head may run out of its whole time sooner than this front, but then the front of
    // `waiting` is due as well.
    if (heads.first && deadline(*heads.first) <= now)
        return heads.first;
    if (output.first && output.first->outputSince + times.output <= now)
        return output.first;
    return nullptr;
}

std::optional<HttpWaitList::Time> HttpWaitList::nextDeadline() const
{
    std::optional<Time> next;
    const auto consider = [&next](Time when) { next = next ? std::min(*next, when) : when; };
    if (waiting.first)
        consider(waiting.first->waitStart + times.idle);
    if (heads.first)
        consider(deadline(*heads.first));
    if (output.first)
        consider(output.first->outputSince + times.output);
    return next;
}

void HttpWaitList::expire()
{
    // Cleared first, since armFor() would take the old time for a timer still to fire and arm
    // nothing.
    armedFor.reset();
    const Time now = scheduler.now();
    while (Member* member = due(now)) {
        // Unlinked before the callback, so due() cannot return it again; each round starts from
        // the fronts because the callback may change the queues.
        remove(*member);
        expired(*member);
    }
    // The timer may fire for a member long gone: armed for 10000 by one that left, it finds
    // nothing due and is set again for the next at 14000.
    if (const std::optional<Time> next = nextDeadline())
        armFor(*next);
}
