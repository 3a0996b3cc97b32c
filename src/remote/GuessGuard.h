// Slows down password guessing against the station's own server: counts the
// wrong credentials each source sends and, past a few within a minute, says
// how long that source must wait before its next try is checked. Decisions
// only, on the times it is given. Main thread; owned by MyHTTPConnection.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <unordered_map>

class GuessGuard {
public:
    using Time = std::chrono::milliseconds;
    // Wrong tries within `triesWindow` before the source has to wait.
    static constexpr int triesBeforeWait = 5;
    static constexpr std::chrono::milliseconds triesWindow = std::chrono::minutes(1);
    // The first wait; each further wrong try doubles it, up to `longestWait`.
    // A source forgets its waits after a whole window without a wrong try.
    static constexpr std::chrono::seconds firstWait { 1 };
    static constexpr std::chrono::seconds longestWait { 30 };
    // Sources remembered at once; past that, the one quiet longest is forgotten.
    static constexpr std::size_t maxSources = 4096;

    // The source counted for a peer: its IPv4 address (IPv4-mapped ones too),
    // or its IPv6 /64, the smallest network a site is given, so that a client
    // cannot start afresh from each of its own addresses.
    static QString sourceOf(const QHostAddress& peer);

    // How long `source` must still wait, in whole seconds rounded up; nothing
    // when its credentials may be checked now.
    std::optional<std::chrono::seconds> waitFor(const QString& source, Time now) const;
    void wrongTry(const QString& source, Time now);
    // The right credentials: the source starts afresh.
    void rightTry(const QString& source);
    std::size_t sourceCount() const { return sources.size(); }

private:
    struct Record {
        // The latest wrong tries, at most `triesBeforeWait` of them.
        std::deque<Time> recent;
        std::chrono::seconds wait { 0 };
        Time waitEnds { 0 };
    };
    std::unordered_map<QString, Record> sources;

    static bool expired(const Record& record, Time now);
    void makeRoom(Time now);
};
