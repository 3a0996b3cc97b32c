// A weekly schedule of time windows in local wall-clock time: per weekday any
// number of windows, a window whose end is not after its start runs past
// midnight into the next day. Across daylight-saving changes a time the clock
// skips means the end of the skipped hour, and a time the clock shows twice
// means its first showing, so nothing happens twice. Pure; any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

struct TimeWindow {
    // Minutes after midnight: start 0-1439, end 0-1440 (24:00).
    int startMinute = 0;
    int endMinute = 0;
    bool operator==(const TimeWindow& other) const
    {
        return startMinute == other.startMinute && endMinute == other.endMinute;
    }
};

class WeeklySchedule {
public:
    // Monday first, as QDate::dayOfWeek() counts from 1.
    std::array<QList<TimeWindow>, 7> days;

    // The stored form, "Mon 08:00-12:00 22:00-06:30;Tue ..."; none when any
    // part of it is not understood.
    static std::optional<WeeklySchedule> parse(const QString& text);
    QString text() const;
    // One day's windows as typed in the preferences, "08:00-12:00, 22:00-06:30";
    // none when the text is not such a list (an empty text is no window).
    static std::optional<QList<TimeWindow>> parseWindows(const QString& text);
    static QString windowsText(const QList<TimeWindow>& windows);

    bool isEmpty() const;
    // Whether `at` lies in one of the windows.
    bool covers(const QDateTime& at) const;
    // The first moment after `at` at which covers() changes; none when it
    // never does (no window at all, or every hour of the week covered).
    std::optional<QDateTime> nextChange(const QDateTime& at) const;
    // The moment a local wall-clock time of `date` stands for, by the rules above.
    static QDateTime wallClock(const QDate& date, int minute);

    bool operator==(const WeeklySchedule& other) const { return days == other.days; }

private:
    struct Span {
        qint64 start;
        qint64 end;
    };
    // The merged windows (seconds since the epoch) from two days before `at`
    // until `horizon`.
    QList<Span> spans(const QDateTime& at, qint64* horizon) const;
};
