// The weekly schedule: its stored and typed forms, which moments its windows
// cover and when that next changes, across midnight and across both changes
// of daylight-saving time (the process runs in a zone that has them).
#include "capture/WeeklySchedule.h"

#include <QtTest>

#include <ctime>

namespace {
// 2027 in Berlin: summer time begins Sunday 28 March at 02:00 (clocks go to
// 03:00) and ends Sunday 31 October at 03:00 (clocks go back to 02:00).
const QDate springDay(2027, 3, 28);
// Clocks repeat 02:00 to 03:00 on this day: first at UTC+2, from 00:00 UTC, then at UTC+1, from
// 01:00 UTC.
const QDate autumnDay(2027, 10, 31);

QDateTime utc(const QDate& date, int hours, int minutes)
{
    return QDateTime(date, QTime(hours, minutes), Qt::UTC);
}

// Text that does not parse becomes a schedule without windows, so a mistyped one shows up as a
// failed comparison instead of an empty optional being read.
WeeklySchedule scheduleOf(const QString& text)
{
    const std::optional<WeeklySchedule> schedule = WeeklySchedule::parse(text);
    return schedule.value_or(WeeklySchedule {});
}
} // namespace

class tst_WeeklySchedule : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other tests. The zone must be set first because they build
    // local times; tzset() makes the C library read the new TZ, and the offset of 3600 seconds
    // proves that the zone was found.
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QCOMPARE(QDateTime(QDate(2027, 1, 4), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), 3600);
    }

    void typedWindows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one") << "08:00-12:00" << true << "08:00-12:00";
        // Spaces and a one-digit hour are accepted and come back in normal form. The second window
        // ends at an earlier clock time than it starts, which means it runs past midnight.
        QTest::newRow("several, spaced") << " 8:00-12:30 ,22:00-06:30 " << true << "08:00-12:30, 22:00-06:30";
        // Empty text is a valid list of no windows, not an error.
        QTest::newRow("none") << "" << true << "";
        QTest::newRow("the whole day") << "00:00-24:00" << true << "00:00-24:00";
        // Equal ends are refused, not read as a full day; that is written 00:00-24:00.
        QTest::newRow("no length") << "08:00-08:00" << false << "";
        QTest::newRow("minutes past 59") << "08:60-09:00" << false << "";
        QTest::newRow("hour past 24") << "25:00-26:00" << false << "";
        QTest::newRow("starting at 24:00") << "24:00-02:00" << false << "";
        QTest::newRow("no end") << "08:00" << false << "";
        QTest::newRow("words") << "mornings" << false << "";
        QTest::newRow("two dashes") << "08:00-09:00-10:00" << false << "";
    }
    void typedWindows()
    {
        QFETCH(QString, typed);
        QFETCH(bool, readable);
        QFETCH(QString, shown);
        const auto windows = WeeklySchedule::parseWindows(typed);
        QCOMPARE(windows.has_value(), readable);
        // Rows that cannot be read have no windows to format, so their last column is not
        // compared.
        if (windows)
            QCOMPARE(WeeklySchedule::windowsText(*windows), shown);
    }

    void storedFormRoundTrips()
    {
        WeeklySchedule schedule;
        // Days count from Monday as 0, and times are minutes since midnight: 22:00 is 1320 and
        // 06:30 is 390, an end below its start.
        schedule.days[0] = { TimeWindow { 8 * 60, 12 * 60 }, TimeWindow { 22 * 60, 6 * 60 + 30 } };
        schedule.days[5] = { TimeWindow { 10 * 60, 16 * 60 } };
        QCOMPARE(schedule.text(), QStringLiteral("Mon 08:00-12:00 22:00-06:30;Sat 10:00-16:00"));
        QCOMPARE(WeeklySchedule::parse(schedule.text()), std::optional<WeeklySchedule>(schedule));
        // Empty stored text must give a schedule, since the result is dereferenced here; it is
        // merely one without windows.
        QVERIFY(WeeklySchedule::parse(QString())->isEmpty());
        // One unknown day name rejects the whole text, including the valid Monday before it.
        QVERIFY(!WeeklySchedule::parse(QStringLiteral("Mon 08:00-12:00;Someday 09:00-10:00")));
        QVERIFY(!WeeklySchedule::parse(QStringLiteral("Tue 8 to 9")));
    }

    void coversAndNextChange_data()
    {
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<QDateTime>("next");
        // Monday 4 January 2027, winter time (UTC+1).
        const QDate monday(2027, 1, 4);
        auto local
            = [](const QDate& date, int h, int m) { return QDateTime(date, QTime(h, m), Qt::LocalTime); };
        QTest::newRow("before a window")
            << "Mon 08:00-12:00" << local(monday, 7, 0) << false << local(monday, 8, 0);
        QTest::newRow("at its start")
            << "Mon 08:00-12:00" << local(monday, 8, 0) << true << local(monday, 12, 0);
        // The end is exclusive: at 12:00 the window is already over, and the next change is its
        // start a week later.
        QTest::newRow("at its end") << "Mon 08:00-12:00" << local(monday, 12, 0) << false
                                    << local(monday.addDays(7), 8, 0);
        QTest::newRow("past midnight, still on")
            << "Mon 22:00-06:30" << local(monday.addDays(1), 3, 0) << true << local(monday.addDays(1), 6, 30);
        // The week wraps: Monday 01:00 belongs to the window that Sunday opened.
        QTest::newRow("Sunday's night into Monday")
            << "Sun 22:00-06:30" << local(monday, 1, 0) << true << local(monday, 6, 30);
        // 12:00 is no change here, because one window ends exactly where the next begins.
        QTest::newRow("windows that touch merge")
            << "Mon 08:00-12:00 12:00-14:00" << local(monday, 9, 0) << true << local(monday, 14, 0);
        // An invalid QDateTime in the last column stands for no change at all, both without
        // windows and, in the next row, when the windows fill the week.
        QTest::newRow("no window") << "" << local(monday, 9, 0) << false << QDateTime();
        QTest::newRow("every hour") << "Mon 00:00-24:00;Tue 00:00-24:00;Wed 00:00-24:00;Thu 00:00-24:00;"
                                       "Fri 00:00-24:00;Sat 00:00-24:00;Sun 00:00-24:00"
                                    << local(monday, 9, 0) << true << QDateTime();
    }
    void coversAndNextChange()
    {
        QFETCH(QString, schedule);
        QFETCH(QDateTime, at);
        QFETCH(bool, covered);
        QFETCH(QDateTime, next);
        const WeeklySchedule week = scheduleOf(schedule);
        QCOMPARE(week.covers(at), covered);
        const std::optional<QDateTime> change = week.nextChange(at);
        // Both sides are then turned into UTC, so that moments are compared and not the way they
        // are expressed.
        QCOMPARE(change.has_value(), next.isValid());
        if (change)
            QCOMPARE(change->toUTC(), next.toUTC());
    }

    void wallClockAcrossDaylightSaving_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QDateTime>("moment");
        // Minute 90 is 01:30, still at UTC+1, hence 00:30 UTC.
        QTest::newRow("spring, before the gap") << springDay << 90 << utc(springDay, 0, 30);
        // Minute 150 is 02:30, which no clock shows that day. It moves to the end of the gap,
        // 03:00 at UTC+2, which is 01:00 UTC; minutes 120 and 180 give the same moment.
        QTest::newRow("spring, in the skipped hour: its end") << springDay << 150 << utc(springDay, 1, 0);
        QTest::newRow("spring, at the gap's start") << springDay << 120 << utc(springDay, 1, 0);
        QTest::newRow("spring, after the gap") << springDay << 180 << utc(springDay, 1, 0);
        QTest::newRow("spring, later") << springDay << 240 << utc(springDay, 2, 0);
        // 02:30 comes twice, at 00:30 and 01:30 UTC, and the earlier one is taken.
        QTest::newRow("autumn, the repeated hour: its first time")
            << autumnDay << 150 << utc(autumnDay, 0, 30);
        QTest::newRow("autumn, 02:00 first time") << autumnDay << 120 << utc(autumnDay, 0, 0);
        // Minute 180 is 03:00, back at UTC+1, hence 02:00 UTC: two hours after 02:00 first came
        // round, though the clock moved by one.
        QTest::newRow("autumn, after it") << autumnDay << 180 << utc(autumnDay, 2, 0);
    }
    void wallClockAcrossDaylightSaving()
    {
        QFETCH(QDate, date);
        QFETCH(int, minute);
        QFETCH(QDateTime, moment);
        QCOMPARE(WeeklySchedule::wallClock(date, minute).toUTC(), moment);
    }

    void aWindowInTheSkippedHourStartsAtItsEnd()
    {
        const WeeklySchedule week = scheduleOf(QStringLiteral("Sun 02:30-05:00"));
        // 00:59 UTC is 01:59 local time, the last minute before the clocks jump.
        QVERIFY(!week.covers(utc(springDay, 0, 59)));
        QCOMPARE(week.nextChange(utc(springDay, 0, 0))->toUTC(), utc(springDay, 1, 0));
        QVERIFY(week.covers(utc(springDay, 1, 0)));
        // The end, 05:00, is at UTC+2 and so 03:00 UTC; the window lasts two hours that night
        // instead of two and a half.
        QCOMPARE(week.nextChange(utc(springDay, 1, 0))->toUTC(), utc(springDay, 3, 0));
        // Wholly inside the skipped hour: it never opens that night.
        const WeeklySchedule lost = scheduleOf(QStringLiteral("Sun 02:10-02:50"));
        // Both ends fall on 01:00 UTC, which leaves a window of no length. The next change is
        // therefore a week on, at 02:10 local time, 00:10 UTC.
        QVERIFY(!lost.covers(utc(springDay, 1, 0)));
        QCOMPARE(lost.nextChange(utc(springDay, 0, 0))->toUTC(), utc(springDay.addDays(7), 0, 10));
    }

    void inTheRepeatedHourNothingHappensTwice()
    {
        const WeeklySchedule week = scheduleOf(QStringLiteral("Sun 02:30-02:45"));
        // The first 02:30 (summer time, 00:30 UTC) opens it; the second (01:30 UTC) does not.
        QCOMPARE(week.nextChange(utc(autumnDay, 0, 0))->toUTC(), utc(autumnDay, 0, 30));
        QCOMPARE(week.nextChange(utc(autumnDay, 0, 30))->toUTC(), utc(autumnDay, 0, 45));
        // 01:35 UTC is 02:35 on the clock for the second time. A test of the clock reading alone
        // would wrongly find it covered.
        QVERIFY(!week.covers(utc(autumnDay, 1, 35)));
        // A week later winter time holds, so 02:30 is 01:30 UTC.
        QCOMPARE(week.nextChange(utc(autumnDay, 0, 45))->toUTC(), utc(autumnDay.addDays(7), 1, 30));
        // A window over the change lasts the hour longer, once.
        const WeeklySchedule night = scheduleOf(QStringLiteral("Sat 23:00-04:00"));
        const QDateTime start = *night.nextChange(utc(autumnDay.addDays(-1), 12, 0));
        // 23:00 on Saturday is still at UTC+2, hence 21:00 UTC. The end, 04:00 at UTC+1, is 03:00
        // UTC: six hours instead of the five on the clock.
        QCOMPARE(start.toUTC(), utc(autumnDay.addDays(-1), 21, 0));
        QCOMPARE(night.nextChange(start)->toUTC(), utc(autumnDay, 3, 0));
    }
};

QTEST_GUILESS_MAIN(tst_WeeklySchedule)
#include "tst_WeeklySchedule.moc"
