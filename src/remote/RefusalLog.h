// Logs the requests that the station's own server refuses (wrong or missing
// credentials, too many tries, malformed or too large requests) as at most
// one line per source a minute, with how many of each answer, so that a
// client that guesses or floods is seen without filling the log. The first
// refusal after a quiet minute is logged at once. Main thread; owned by
// MyHTTPConnection.
#pragma once

#include "platform/Scheduler.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <cstddef>
#include <map>
#include <unordered_map>

class RefusalLog {
public:
    static constexpr std::chrono::milliseconds linePeriod = std::chrono::minutes(1);
    // Sources counted at once; refusals from further ones are summed up under
    // "other sources" until the next line.
    static constexpr std::size_t maxSources = 1024;

    explicit RefusalLog(Scheduler& scheduler);
    // Writes what is still counted.
    ~RefusalLog();
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;

    void refused(const QString& source, int status);

private:
    struct Source {
        std::chrono::milliseconds lastLine { 0 };
        bool logged = false;
        // Answers since the last line, by status.
        std::map<int, long long> counts;
    };
    Scheduler& scheduler;
    std::unordered_map<QString, Source> sources;
    using Entry = std::pair<const QString, Source>;
    Timer nextLine;
    std::chrono::milliseconds plannedFor { 0 };

    void writeDue();
    void write(const QString& source, Source& counted);
    void planNextLine();
    void planLineAt(std::chrono::milliseconds due);
    // The entry that counts `source`, or the one of all other sources when full.
    Entry& entryFor(const QString& source);
};
