/*
 * Thins out the log of an outage by counting its failures and remembering when it began and when
 * it was last counted in the log.
 */
#include "platform/RepeatedFailure.h"

#include "platform/Scheduler.h"

namespace {
long long secondsBetween(std::chrono::milliseconds from, std::chrono::milliseconds to)
{
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}
} // namespace

RepeatedFailure::RepeatedFailure(const Scheduler& clock, QString what)
    : clock(clock)
    , what(std::move(what))
{
}

void RepeatedFailure::failed(Log::Flag flag, const QString& line)
{
    const std::chrono::milliseconds now = clock.now();
    ++count;
    if (count == 1) {
        startedAt = now;
        countedAt = now;
        Log::write(flag, line);
        return;
    }
    Log::verbose(line);
    // With a failure every 10 s from 0 s, the seventh, at 60 s, is the first to get past this, as
    // "7 failures in 60 s".
    if (now - countedAt < countInterval)
        return;
    Log::write(flag,
        QStringLiteral("%1 still fails: %2 failures in %3 s, the last: %4")
            .arg(what)
            .arg(count)
            .arg(secondsBetween(startedAt, now))
            .arg(line));
    countedAt = now;
}

void RepeatedFailure::succeeded()
{
    if (count == 0)
        return;
    Log::warning(QStringLiteral("%1 works again after %2 failure(s) in %3 s")
                     .arg(what)
                     .arg(count)
                     .arg(secondsBetween(startedAt, clock.now())));
    // The two times can stay as they are: the next first failure sets both.
    count = 0;
}
