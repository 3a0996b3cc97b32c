// The pause switch: the owner's flip pauses every output of the frame source
// and is kept for the next run; the weekly schedule pauses outside its
// windows, at the right moments across both changes of daylight-saving time
// (the process runs in a zone that has them), and a flip overrides it until
// its next change. Virtual time only.
#include "app/PauseSwitch.h"

#include "app/StationHealth.h"
#include "app/StationState.h"
#include "capture/FrameSource.h"
#include "platform/Keys.h"

#include "FakeMainWindowView.h"
#include "LogCapture.h"
#include "TestFrameSource.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include <QtTest>

#include <ctime>

using namespace std::chrono_literals;

namespace {
// Each channel is 0x80, which is 128, the grey that isCameraFrame looks for.
const quint32 cameraGrey = 0xff808080;

// Time is start plus the scheduler's virtual time, so advancing the scheduler also moves the clock
// that PauseSwitch reads. The observer is registered in the constructor, before make() creates the
// switch, and therefore hears the first state it posts.
struct Harness {
    TestPlatform test;
    TestFrameSource frames { test };
    FakeMainWindowView view;
    StationState state;
    QDateTime start;
    std::unique_ptr<PauseSwitch> pause;
    // Each change of the pause as posted: when, and whether paused.
    QList<QPair<QDateTime, bool>> flips;
    QVariantMap last;

    explicit Harness(const QDateTime& start = QDateTime(QDate(2027, 1, 4), QTime(7, 0)))
        : start(start)
    {
        test.bus.addObserver(
            this, QString::fromLatin1(Keys::PAUSE_DID_CHANGE), [this](const Notification& n) {
                const bool paused = n.object.toMap().value(QStringLiteral("paused")).toBool();
                // The first post counts as a flip because last is still empty. Later ones count
                // only if paused differs; a post that changes just the reason or the end time
                // updates last alone. UTC keeps the moments distinct when a local hour occurs
                // twice.
                if (last.isEmpty() || last.value(QStringLiteral("paused")).toBool() != paused)
                    flips << qMakePair(now().toUTC(), paused);
                last = n.object.toMap();
            });
    }
    // The callback uses flips and last, which are destroyed before the switch and the bus, so it
    // has to be removed first.
    ~Harness() { test.bus.removeObserver(this); }
    QDateTime now() const { return start.addMSecs(test.scheduler.now().count()); }
    // Kept apart from the constructor because the switch takes its settings into account when it
    // is created. Tests store the schedule or an earlier pause first.
    void make()
    {
        pause = std::make_unique<PauseSwitch>(test.platform(),
            PauseSwitch::Links { frames.source, nullptr, view, state }, [this] { return now(); });
    }
    // Only writes the settings. A switch that already exists learns of them when the test posts
    // SCHEDULE_DID_CHANGE.
    void schedule(const QString& text, bool broadcast, bool archive)
    {
        test.settings->setValue(Keys::SETTS_SCHEDULE, text);
        test.settings->setBool(Keys::SETTS_SCHEDULE_BROADCAST, broadcast);
        test.settings->setBool(Keys::SETTS_SCHEDULE_ARCHIVE, archive);
    }
    void cameraFrame() { frames.frame().swap(TestFrames::solid(320, 240, cameraGrey)); }
    bool bySchedule() const { return last.value(QStringLiteral("bySchedule")).toBool(); }
};

bool isCameraFrame(const QByteArray& jpeg)
{
    const QImage picture = TestFrames::decodeJpeg(jpeg);
    // JPEG may shift the grey slightly, so anything from 123 to 133 passes as the camera's
    // picture.
    return qAbs(qGray(picture.pixel(5, 5)) - 128) < 6;
}

QDateTime utc(int month, int day, int hours, int minutes)
{
    return QDateTime(QDate(2027, month, day), QTime(hours, minutes), Qt::UTC);
}
} // namespace

class tst_PauseSwitch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Local times in the tests depend on this zone. tzset() makes the C library read the
        // changed variable, and it happens here because initTestCase runs before every test and
        // its data.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void theOwnersFlipPausesEveryOutputAndIsKept()
    {
        Harness h;
        h.make();
        h.cameraFrame();
        QVERIFY(!h.frames.source.paused());
        h.test.bus.post(QString::fromLatin1(Keys::PAUSE_WAS_ASKED), true);
        QVERIFY(h.frames.source.paused());
        QVERIFY(h.state.paused);
        QCOMPARE(h.test.settings->value(Keys::SETTS_PAUSED).toInt(), 1);
        QVERIFY(!h.bySchedule());
        // The picture shown in the preview during the pause has the size of the camera's frame.
        QCOMPARE(h.view.lastPreview().size(), QSize(320, 240));

        std::vector<QByteArray> live;
        std::vector<QByteArray> archived;
        FrameRequest liveRequest = h.frames.source.requestJpeg(
            FrameSource::Consumer::LiveImage, [&](const QByteArray& jpeg) { live.push_back(jpeg); });
        FrameRequest archiveRequest = h.frames.source.requestJpeg(
            FrameSource::Consumer::Archive, [&](const QByteArray& jpeg) { archived.push_back(jpeg); });
        h.cameraFrame();
        // Ten seconds with a camera frame at hand: the live request gets one picture that is not
        // the camera's, while the archive request is left waiting.
        h.test.scheduler.advance(10s);
        QCOMPARE(live.size(), size_t(1));
        QCOMPARE(TestFrames::decodeJpeg(live.front()).size(), QSize(320, 240));
        QVERIFY(!isCameraFrame(live.front()));
        QVERIFY(archived.empty());
        // Readers of the current JPEG get the same bytes as the live upload, so no output still
        // shows the camera.
        QCOMPARE(h.frames.source.currentJpeg(), std::optional<QByteArray>(live.front()));

        // The end of the pause lets the waiting archive grab take a camera frame.
        h.pause->set(false);
        h.cameraFrame();
        h.test.scheduler.advance(FrameSource::grabDelay);
        QCOMPARE(archived.size(), size_t(1));
        QVERIFY(isCameraFrame(archived.front()));

        // Kept for the next run, which starts paused.
        h.pause->set(true);
        h.pause.reset();
        Harness next;
        // Each harness has its own settings, so the stored flip is carried over by hand, and
        // before make(), as on a real restart.
        next.test.settings->setBool(Keys::SETTS_PAUSED, h.test.settings->boolValue(Keys::SETTS_PAUSED));
        next.make();
        QVERIFY(next.frames.source.paused());
        QVERIFY(next.state.paused);
    }

    // Local time is UTC+1 in winter and UTC+2 in summer. In spring Wed 22:00 is 21:00 UTC, but Sun
    // 05:00, after the change, is 03:00 UTC. In autumn Fri 22:00 is 20:00 UTC, and the first 02:30
    // on Sunday is 00:30 UTC.
    void aWeekAcrossEachChangeOfDaylightSaving_data()
    {
        QTest::addColumn<QDateTime>("weekStart");
        QTest::addColumn<QString>("schedule");
        // Resumes and pauses are matched by index: each window gives one of both, in order of
        // time.
        QTest::addColumn<QList<QDateTime>>("resumes");
        QTest::addColumn<QList<QDateTime>>("pauses");
        // Summer time begins Sunday 28 March 2027 at 02:00 local; the window
        // starting in the skipped hour starts at its end, 03:00 (01:00 UTC).
        QTest::newRow("spring") << QDateTime(QDate(2027, 3, 22), QTime(0, 0))
                                << "Wed 22:00-06:00;Sun 02:30-05:00"
                                << QList<QDateTime> { utc(3, 24, 21, 0), utc(3, 28, 1, 0) }
                                << QList<QDateTime> { utc(3, 25, 5, 0), utc(3, 28, 3, 0) };
        // It ends Sunday 31 October at 03:00 local: 02:30 comes twice, the window opens once.
        QTest::newRow("autumn") << QDateTime(QDate(2027, 10, 25), QTime(0, 0))
                                << "Fri 22:00-23:00;Sun 02:30-02:45"
                                << QList<QDateTime> { utc(10, 29, 20, 0), utc(10, 31, 0, 30) }
                                << QList<QDateTime> { utc(10, 29, 21, 0), utc(10, 31, 0, 45) };
    }
    void aWeekAcrossEachChangeOfDaylightSaving()
    {
        QFETCH(QDateTime, weekStart);
        QFETCH(QString, schedule);
        QFETCH(QList<QDateTime>, resumes);
        QFETCH(QList<QDateTime>, pauses);
        Harness h(weekStart);
        h.schedule(schedule, true, false);
        h.make();
        // These are 168 elapsed hours. The spring week is an hour shorter on the wall clock and
        // the autumn week an hour longer, so the run ends at Monday 01:00 or Sunday 23:00, outside
        // the windows either way.
        h.test.scheduler.advance(std::chrono::hours(24 * 7));
        // Both weeks begin on Monday at midnight, outside any window, so the switch starts paused
        // and that is the first flip.
        QList<QPair<QDateTime, bool>> expected { qMakePair(weekStart.toUTC(), true) };
        for (int i = 0; i < resumes.size(); ++i)
            expected << qMakePair(resumes.at(i), false) << qMakePair(pauses.at(i), true);
        QCOMPARE(h.flips, expected);
        QVERIFY(h.bySchedule());
    }

    void aFlipOverridesTheScheduleUntilItsNextChange()
    {
        // Monday 07:00, winter time; broadcasting from 08:00 to 12:00 only.
        Harness h;
        h.schedule(QStringLiteral("Mon 08:00-12:00"), true, false);
        h.make();
        QVERIFY(h.state.paused);
        QVERIFY(h.bySchedule());
        // The window opens at 08:00 local winter time, which is 07:00 UTC.
        QCOMPARE(h.last.value(QStringLiteral("until")).toDateTime().toUTC(), utc(1, 4, 7, 0));

        h.pause->set(false);
        QVERIFY(!h.state.paused);
        h.test.scheduler.advance(2h); // 09:00: the window has begun; the override is over
        QVERIFY(!h.state.paused);
        h.pause->set(true);
        QVERIFY(h.state.paused);
        // The owner's flip is now the reason for the pause, although a schedule is in force.
        QVERIFY(!h.bySchedule());
        h.test.scheduler.advance(3h); // 12:00: the window's end hands back to the schedule
        QVERIFY(h.state.paused);
        QVERIFY(h.bySchedule());
        // The stored end of the override is cleared with it, so that it cannot come back at the
        // next start.
        QCOMPARE(h.test.settings->text(Keys::SETTS_PAUSED_UNTIL), QString());

        // A new schedule ends an override at once.
        h.pause->set(false);
        QVERIFY(!h.state.paused);
        // It is 12:00, just past the window, so dropping the override leaves the schedule's pause.
        h.test.bus.post(QString::fromLatin1(Keys::SCHEDULE_DID_CHANGE));
        QVERIFY(h.state.paused);
        QVERIFY(h.bySchedule());
    }

    void aScheduleThatCannotBeReadHasNoWindowAndIsToldOnce()
    {
        LogCapture log;
        Harness h;
        h.schedule(QStringLiteral("Mon 08:00-12:00;Someday 25:00"), true, false);
        h.make();
        QVERIFY(h.state.paused);
        QVERIFY(h.bySchedule());
        h.test.scheduler.advance(10min);
        // The schedule goes on being applied for ten minutes, but the complaint is logged a single
        // time.
        QCOMPARE(log.lines().filter(QStringLiteral("PauseSwitch: the schedule")).size(), 1);
    }

    void theArchiveKeepsToItsHoursAlone()
    {
        Harness h;
        h.schedule(QStringLiteral("Mon 08:00-12:00"), false, true);
        h.make();
        // A schedule for the archive alone does not count as a pause of the station.
        QVERIFY(!h.state.paused);
        std::vector<QByteArray> live;
        std::vector<QByteArray> archived;
        h.cameraFrame();
        FrameRequest liveRequest = h.frames.source.requestJpeg(
            FrameSource::Consumer::LiveImage, [&](const QByteArray& jpeg) { live.push_back(jpeg); });
        FrameRequest archiveRequest = h.frames.source.requestJpeg(
            FrameSource::Consumer::Archive, [&](const QByteArray& jpeg) { archived.push_back(jpeg); });
        // From 07:00 to 07:59, a minute before the window: the live request has its camera frame
        // and the archive request is still waiting.
        h.test.scheduler.advance(59min);
        QCOMPARE(live.size(), size_t(1));
        QVERIFY(isCameraFrame(live.front()));
        QVERIFY(archived.empty());
        // Reaches 08:00 and adds the grab delay. The request made at 07:00 is answered now,
        // without being made again.
        h.test.scheduler.advance(1min + FrameSource::grabDelay);
        QCOMPARE(archived.size(), size_t(1));
        QVERIFY(isCameraFrame(archived.front()));
    }

    void theHealthSaysWhoPausedAndUntilWhen()
    {
        Harness h(QDateTime(QDate(2027, 1, 4), QTime(14, 2)));
        // Created before make(), so that it is listening when the switch posts its first state.
        StationHealth health(h.test.bus, [&h] { return h.now(); });
        h.make();
        QCOMPARE(health.entry(StationHealth::Area::Privacy).text, QStringLiteral("not paused"));
        h.pause->set(true);
        QCOMPARE(health.entry(StationHealth::Area::Privacy).text, QStringLiteral("paused since 14:02"));
        QCOMPARE(health.entry(StationHealth::Area::Privacy).state, StationHealth::State::Warn);
        h.pause->set(false);
        h.schedule(QStringLiteral("Tue 07:00-09:00"), true, false);
        h.test.bus.post(QString::fromLatin1(Keys::SCHEDULE_DID_CHANGE));
        // On Monday afternoon the next window is Tuesday at 07:00; the text gives the time without
        // the day.
        QCOMPARE(health.entry(StationHealth::Area::Privacy).text,
            QStringLiteral("paused by the schedule until 07:00"));
    }

    // The owner's pause keeps its start across a restart, and across a
    // second flip while already paused; resuming forgets it.
    void thePauseKeepsItsStartForTheNextRun()
    {
        Harness h(QDateTime(QDate(2027, 1, 4), QTime(14, 2)));
        h.make();
        h.pause->set(true);
        h.test.scheduler.advance(30min);
        h.pause->set(true);
        // The second flip came at 14:32, yet the pause still counts from 14:02.
        QCOMPARE(h.pause->state().since, h.start);
        h.pause.reset();

        Harness next(QDateTime(QDate(2027, 1, 4), QTime(16, 40)));
        // All three values are needed: with the flag alone the next run would know that it is
        // paused, but not since when.
        for (const char* key : { Keys::SETTS_PAUSED, Keys::SETTS_PAUSED_UNTIL, Keys::SETTS_PAUSED_SINCE })
            next.test.settings->setValue(key, h.test.settings->value(key));
        StationHealth health(next.test.bus, [&next] { return next.now(); });
        next.make();
        QCOMPARE(next.pause->state().since, h.start);
        QCOMPARE(health.entry(StationHealth::Area::Privacy).text, QStringLiteral("paused since 14:02"));

        next.pause->set(false);
        QCOMPARE(next.test.settings->text(Keys::SETTS_PAUSED_SINCE), QString());
        next.test.scheduler.advance(5min);
        next.pause->set(true);
        // The new run began at 16:40 and five minutes have passed. The old start of 14:02 must not
        // reappear.
        QCOMPARE(health.entry(StationHealth::Area::Privacy).text, QStringLiteral("paused since 16:45"));
    }
};

QTEST_MAIN(tst_PauseSwitch)
#include "tst_PauseSwitch.moc"
