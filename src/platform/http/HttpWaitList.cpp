#include "platform/http/HttpWaitList.h"

#include <algorithm>

HttpWaitList::Member::~Member()
{
    if (list)
        list->leave(*this);
}

HttpWaitList::HttpWaitList(Scheduler& timers, std::function<void(Member&)> onExpired)
    : scheduler(timers)
    , expired(std::move(onExpired))
{
}

HttpWaitList::~HttpWaitList()
{
    while (waiting.first)
        leave(*waiting.first);
}

void HttpWaitList::append(Queue& queue, Member& member, Member::Link Member::*link)
{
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
    leave(member);
    member.list = this;
    member.stage = Stage::Idle;
    member.waitStart = scheduler.now();
    append(waiting, member, &Member::byWait);
    armFor(member.waitStart + times.idle);
}

void HttpWaitList::headBegun(Member& member)
{
    if (member.list != this || member.stage != Stage::Idle)
        return;
    member.stage = Stage::Head;
    member.headStart = scheduler.now();
    append(heads, member, &Member::byHead);
    armFor(member.headStart + times.head);
    if (headHook)
        headHook();
}

void HttpWaitList::headComplete(Member& member)
{
    if (member.list != this)
        return;
    unlink(heads, member, &Member::byHead);
    member.stage = Stage::Body;
}

void HttpWaitList::leave(Member& member)
{
    if (member.list != this)
        return;
    unlink(waiting, member, &Member::byWait);
    unlink(heads, member, &Member::byHead);
    member.list = nullptr;
}

HttpWaitList::Member* HttpWaitList::victim(Time now) const
{
    for (Member* member = waiting.first; member; member = member->byWait.next) {
        if (member->stage == Stage::Body)
            continue;
        if (member->stage == Stage::Head || now - member->waitStart >= times.evictIdle)
            return member;
        // The oldest that has sent nothing is too young to close, and so is every later one.
        break;
    }
    return heads.first;
}

std::optional<HttpWaitList::Time> HttpWaitList::nextVictimTime() const
{
    if (heads.first)
        return heads.first->headStart;
    for (Member* member = waiting.first; member; member = member->byWait.next) {
        if (member->stage == Stage::Idle)
            return member->waitStart + times.evictIdle;
    }
    return std::nullopt;
}

HttpWaitList::Time HttpWaitList::deadline(const Member& member) const
{
    const Time whole = member.waitStart + times.idle;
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

void HttpWaitList::expire()
{
    armedFor.reset();
    const Time now = scheduler.now();
    for (;;) {
        Member* due = nullptr;
        if (waiting.first && deadline(*waiting.first) <= now)
            due = waiting.first;
        else if (heads.first && deadline(*heads.first) <= now)
            due = heads.first;
        if (!due)
            break;
        leave(*due);
        expired(*due);
    }
    std::optional<Time> next;
    if (waiting.first)
        next = waiting.first->waitStart + times.idle;
    if (heads.first)
        next = next ? std::min(*next, deadline(*heads.first)) : deadline(*heads.first);
    if (next)
        armFor(*next);
}
