#include "capture/WeeklySchedule.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
constexpr int minutesPerDay = 24 * 60;
constexpr qint64 secondsPerDay = 24 * 60 * 60;
// The stored day names; never translated.
const char* const dayNames[7] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
// Windows are looked for this many days ahead: one week and the day a window may run into.
constexpr int daysAhead = 9;

std::optional<int> minuteOf(const QString& text, bool end)
{
    static const QRegularExpression time(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = time.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    if (minutes > 59 || hours > 24 || (hours == 24 && (minutes != 0 || !end)))
        return std::nullopt;
    return hours * 60 + minutes;
}

QString clockText(int minute)
{
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

int offsetAt(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).offsetFromUtc();
}
} // namespace

std::optional<QList<TimeWindow>> WeeklySchedule::parseWindows(const QString& text)
{
    QList<TimeWindow> windows;
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QStringList ends = part.split(QLatin1Char('-'));
        if (ends.size() != 2)
            return std::nullopt;
        const std::optional<int> start = minuteOf(ends.at(0), false);
        const std::optional<int> end = minuteOf(ends.at(1), true);
        // A window of no length says nothing anyone could mean.
        if (!start || !end || *start == *end)
            return std::nullopt;
        windows << TimeWindow { *start, *end };
    }
    return windows;
}

QString WeeklySchedule::windowsText(const QList<TimeWindow>& windows)
{
    QStringList parts;
    for (const TimeWindow& window : windows)
        parts << clockText(window.startMinute) + QLatin1Char('-') + clockText(window.endMinute);
    return parts.join(QStringLiteral(", "));
}

std::optional<WeeklySchedule> WeeklySchedule::parse(const QString& text)
{
    WeeklySchedule schedule;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        const auto name = std::find_if(std::begin(dayNames), std::end(dayNames),
            [&](const char* day) { return trimmed.startsWith(QLatin1String(day)); });
        if (name == std::end(dayNames))
            return std::nullopt;
        const std::optional<QList<TimeWindow>> windows = parseWindows(trimmed.mid(3));
        if (!windows)
            return std::nullopt;
        schedule.days[std::distance(std::begin(dayNames), name)] += *windows;
    }
    return schedule;
}

QString WeeklySchedule::text() const
{
    QStringList entries;
    for (int day = 0; day < 7; ++day) {
        if (days[day].isEmpty())
            continue;
        entries << QLatin1String(dayNames[day]) + QLatin1Char(' ')
                + windowsText(days[day]).remove(QLatin1Char(','));
    }
    return entries.join(QLatin1Char(';'));
}

bool WeeklySchedule::isEmpty() const
{
    return std::all_of(days.begin(), days.end(), [](const QList<TimeWindow>& day) { return day.isEmpty(); });
}

QDateTime WeeklySchedule::wallClock(const QDate& date, int minute)
{
    // The wall-clock time read as if it were UTC; the moment it stands for is
    // that less the offset in force then.
    const qint64 naive = QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + qint64(minute) * 60;
    const int before = offsetAt(naive - secondsPerDay);
    const int after = offsetAt(naive + secondsPerDay);
    std::optional<qint64> first;
    for (int offset : { before, after }) {
        const qint64 candidate = naive - offset;
        if (offsetAt(candidate) == offset && (!first || candidate < *first))
            first = candidate;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first, Qt::LocalTime);
    // Skipped by the clock: the moment the clock jumped, the end of the gap.
    qint64 low = naive - after;
    qint64 high = naive - before;
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        if (offsetAt(middle) == after)
            high = middle;
        else
            low = middle;
    }
    return QDateTime::fromSecsSinceEpoch(high, Qt::LocalTime);
}

QList<WeeklySchedule::Span> WeeklySchedule::spans(const QDateTime& at, qint64* horizon) const
{
    const QDate today = at.toLocalTime().date();
    QList<Span> found;
    for (int ahead = -2; ahead <= daysAhead; ++ahead) {
        const QDate date = today.addDays(ahead);
        for (const TimeWindow& window : days[date.dayOfWeek() - 1]) {
            const qint64 start = wallClock(date, window.startMinute).toSecsSinceEpoch();
            const QDate endDate = window.endMinute > window.startMinute ? date : date.addDays(1);
            const qint64 end = window.endMinute == minutesPerDay
                ? wallClock(date.addDays(1), 0).toSecsSinceEpoch()
                : wallClock(endDate, window.endMinute).toSecsSinceEpoch();
            // A window wholly inside a skipped hour never opens.
            if (end > start)
                found << Span { start, end };
        }
    }
    *horizon = wallClock(today.addDays(daysAhead), 0).toSecsSinceEpoch();
    std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    QList<Span> merged;
    for (const Span& span : found) {
        if (!merged.isEmpty() && span.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, span.end);
        else
            merged << span;
    }
    return merged;
}

bool WeeklySchedule::covers(const QDateTime& at) const
{
    qint64 horizon = 0;
    const qint64 now = at.toSecsSinceEpoch();
    const QList<Span> merged = spans(at, &horizon);
    return std::any_of(merged.begin(), merged.end(),
        [now](const Span& span) { return span.start <= now && now < span.end; });
}

std::optional<QDateTime> WeeklySchedule::nextChange(const QDateTime& at) const
{
    qint64 horizon = 0;
    const qint64 now = at.toSecsSinceEpoch();
    for (const Span& span : spans(at, &horizon)) {
        const qint64 change = span.start > now ? span.start : span.end;
        if (change <= now)
            continue;
        // A covered stretch that runs past the days looked at has no end in sight.
        if (change >= horizon)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(change, Qt::LocalTime);
    }
    return std::nullopt;
}
