#include "remote/RefusalLog.h"

#include "platform/Log.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {
const QString otherSources = QStringLiteral("other sources");

long long total(const std::map<int, long long>& counts)
{
    long long sum = 0;
    for (const auto& entry : counts)
        sum += entry.second;
    return sum;
}
} // namespace

RefusalLog::RefusalLog(Scheduler& timers)
    : scheduler(timers)
{
}

RefusalLog::~RefusalLog()
{
    for (auto& entry : sources) {
        if (!entry.second.counts.empty())
            write(entry.first, entry.second);
    }
}

void RefusalLog::refused(const QString& source, int status)
{
    auto& [name, counted] = entryFor(source);
    ++counted.counts[status];
    if (!counted.logged || scheduler.now() - counted.lastLine >= linePeriod) {
        write(name, counted);
        return;
    }
    // A flood comes here for every request: the timer moves only when this
    // source is due before it.
    const auto due = counted.lastLine + linePeriod;
    if (!nextLine || !nextLine->isValid() || due < plannedFor)
        planLineAt(due);
}

RefusalLog::Entry& RefusalLog::entryFor(const QString& source)
{
    const auto found = sources.find(source);
    if (found != sources.end())
        return *found;
    if (sources.size() >= maxSources) {
        // Sources with nothing to write and no line for a minute are forgotten.
        const auto now = scheduler.now();
        for (auto it = sources.begin(); it != sources.end();) {
            const bool quiet = it->second.counts.empty() && now - it->second.lastLine >= linePeriod;
            it = quiet ? sources.erase(it) : std::next(it);
        }
        if (sources.size() >= maxSources)
            return *sources.try_emplace(otherSources).first;
    }
    return *sources.try_emplace(source).first;
}

void RefusalLog::write(const QString& source, Source& counted)
{
    QStringList answers;
    for (const auto& entry : counted.counts)
        answers << QStringLiteral("%1 x%2").arg(entry.first).arg(entry.second);
    Log::warning(QStringLiteral("MyHTTPServer: refused: %1 requests from %2 (%3)")
                     .arg(total(counted.counts))
                     .arg(source, answers.join(QStringLiteral(", "))));
    counted.counts.clear();
    counted.logged = true;
    counted.lastLine = scheduler.now();
}

void RefusalLog::writeDue()
{
    const auto now = scheduler.now();
    for (auto it = sources.begin(); it != sources.end();) {
        Source& counted = it->second;
        if (!counted.counts.empty() && now - counted.lastLine >= linePeriod)
            write(it->first, counted);
        const bool quiet = counted.counts.empty() && now - counted.lastLine >= linePeriod;
        it = quiet ? sources.erase(it) : std::next(it);
    }
    planNextLine();
}

void RefusalLog::planNextLine()
{
    std::optional<std::chrono::milliseconds> due;
    for (const auto& entry : sources) {
        if (entry.second.counts.empty())
            continue;
        const auto when = entry.second.lastLine + linePeriod;
        if (!due || when < *due)
            due = when;
    }
    nextLine.reset();
    if (due)
        planLineAt(*due);
}

void RefusalLog::planLineAt(std::chrono::milliseconds due)
{
    plannedFor = due;
    nextLine = scheduler.singleShot(
        std::max(std::chrono::milliseconds(0), due - scheduler.now()), [this] { writeDue(); });
}
