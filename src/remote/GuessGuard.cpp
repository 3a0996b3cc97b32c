/*
 * Keeps one record per source with its latest wrong tries and current wait. A caller maps the peer
 * with sourceOf, asks waitFor before checking credentials, then reports the outcome through
 * wrongTry or rightTry. Times must come from one clock, as they are compared across calls.
 */
#include "remote/GuessGuard.h"

#include <algorithm>

QString GuessGuard::sourceOf(const QHostAddress& peer)
{
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QHostAddress(ipv4).toString();
    if (peer.protocol() != QAbstractSocket::IPv6Protocol || peer.isLoopback())
        return peer.toString();
    Q_IPV6ADDR network = peer.toIPv6Address();
    // Clears the lower 8 of the 16 bytes, so hosts in one /64 share a record.
    std::fill(network.c + 8, network.c + 16, quint8(0));
    return QHostAddress(network).toString() + QStringLiteral("/64");
}

std::optional<std::chrono::seconds> GuessGuard::waitFor(const QString& source, Time now) const
{
    const auto found = sources.find(source);
    if (found == sources.end() || now >= found->second.waitEnds)
        return std::nullopt;
    const Time left = found->second.waitEnds - now;
    // Rounding up keeps 200 ms from being told as 0 seconds.
    return std::chrono::ceil<std::chrono::seconds>(left);
}

void GuessGuard::wrongTry(const QString& source, Time now)
{
    auto found = sources.find(source);
    // Forgetting cannot cut a wait short: a wait lasts at most 30 seconds from the last wrong try,
    // expiry takes 60.
    if (found != sources.end() && expired(found->second, now)) {
        sources.erase(found);
        found = sources.end();
    }
    if (found == sources.end()) {
        makeRoom(now);
        found = sources.emplace(source, Record {}).first;
    }
    Record& record = found->second;
    record.recent.push_back(now);
    if (record.recent.size() > static_cast<std::size_t>(triesBeforeWait))
        record.recent.pop_front();
    const bool tooMany = record.recent.size() == static_cast<std::size_t>(triesBeforeWait)
        && now - record.recent.front() < triesWindow;
    // Once waiting, every wrong try waits longer, however slowly they come.
    if (record.wait.count() == 0 && !tooMany)
        return;
    // Five tries within a minute start a 1 second wait; further ones give 2, 4, 8, 16, then 30
    // instead of 32.
    record.wait = record.wait.count() == 0 ? firstWait : std::min(record.wait * 2, longestWait);
    record.waitEnds = now + record.wait;
}

void GuessGuard::rightTry(const QString& source)
{
    sources.erase(source);
}

bool GuessGuard::expired(const Record& record, Time now)
{
    return record.recent.empty() || now - record.recent.back() >= triesWindow;
}

void GuessGuard::makeRoom(Time now)
{
    if (sources.size() < maxSources)
        return;
    for (auto it = sources.begin(); it != sources.end();)
        it = expired(it->second, now) ? sources.erase(it) : std::next(it);
    if (sources.size() < maxSources)
        return;
    // Expired records, empty ones included, are gone by now, so back() has an element to read.
    const auto quietest = std::min_element(sources.begin(), sources.end(),
        [](const auto& a, const auto& b) { return a.second.recent.back() < b.second.recent.back(); });
    sources.erase(quietest);
}
