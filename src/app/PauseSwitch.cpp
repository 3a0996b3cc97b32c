#include "app/PauseSwitch.h"

#include "app/MainWindowView.h"
#include "app/StationState.h"
#include "capture/CaptureControl.h"
#include "capture/FrameSource.h"
#include "capture/WeeklySchedule.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"

#include <QVariantMap>

namespace {
// A flip with no change of the schedule ahead overrides it for good.
constexpr int overrideYears = 100;
} // namespace

WeeklySchedule PauseSwitch::storedSchedule()
{
    const QString text = settings.text(Keys::SETTS_SCHEDULE);
    const std::optional<WeeklySchedule> schedule = WeeklySchedule::parse(text);
    if (schedule)
        return *schedule;
    // Not understood: no window at all, so a broadcast schedule keeps the
    // station paused rather than letting pictures out at hours nobody chose.
    if (unreadableTold != text)
        Log::warning(QStringLiteral("PauseSwitch: the schedule %1 cannot be read; it has no window until "
                                    "saved again in Preferences")
                         .arg(LogSafe::text(text)));
    unreadableTold = text;
    return {};
}

PauseSwitch::PauseSwitch(const Platform& platform, Links links, std::function<QDateTime()> now)
    : settings(platform.settings)
    , bus(platform.bus)
    , scheduler(platform.scheduler)
    , links(links)
    , now(std::move(now))
{
    bus.addObserver(this, QString::fromLatin1(Keys::PAUSE_WAS_ASKED),
        [this](const Notification& notification) { set(notification.object.toBool()); });
    bus.addObserver(this, QString::fromLatin1(Keys::SCHEDULE_DID_CHANGE),
        [this](const Notification&) { scheduleChanged(); });
    watchSchedule();
    evaluate();
}

void PauseSwitch::watchSchedule()
{
    // Without a schedule nothing changes by itself.
    if (settings.boolValue(Keys::SETTS_SCHEDULE_BROADCAST)
        || settings.boolValue(Keys::SETTS_SCHEDULE_ARCHIVE)) {
        if (!recheckTimer)
            recheckTimer = scheduler.repeating(recheckInterval, [this] { evaluate(); });
    } else {
        recheckTimer.reset();
    }
}

PauseSwitch::~PauseSwitch()
{
    bus.removeObserver(this);
}

void PauseSwitch::set(bool paused)
{
    QString until;
    if (settings.boolValue(Keys::SETTS_SCHEDULE_BROADCAST)) {
        const QDateTime at = now();
        const std::optional<QDateTime> change = storedSchedule().nextChange(at);
        until = (change ? *change : at.addYears(overrideYears)).toString(Qt::ISODate);
    }
    // A pause already under way (the schedule's, or the owner's again) keeps
    // its start; kept for the next run, which would otherwise say it began then.
    QString since;
    if (paused)
        since = (current.paused && current.since.isValid() ? current.since : now()).toString(Qt::ISODate);
    settings.setBool(Keys::SETTS_PAUSED, paused);
    settings.setValue(Keys::SETTS_PAUSED_UNTIL, until);
    settings.setValue(Keys::SETTS_PAUSED_SINCE, since);
    evaluate();
}

void PauseSwitch::endOwnersPause()
{
    settings.setBool(Keys::SETTS_PAUSED, false);
    settings.setValue(Keys::SETTS_PAUSED_UNTIL, QString());
    settings.setValue(Keys::SETTS_PAUSED_SINCE, QString());
}

void PauseSwitch::scheduleChanged()
{
    // A new schedule ends the owner's override of the old one.
    if (settings.boolValue(Keys::SETTS_SCHEDULE_BROADCAST))
        endOwnersPause();
    settings.setValue(Keys::SETTS_PAUSED_UNTIL, QString());
    watchSchedule();
    evaluate();
}

void PauseSwitch::evaluate()
{
    const QDateTime at = now();
    const WeeklySchedule schedule = storedSchedule();
    const bool inWindow = schedule.covers(at);
    const std::optional<QDateTime> change = schedule.nextChange(at);
    const bool broadcastKept = settings.boolValue(Keys::SETTS_SCHEDULE_BROADCAST);
    const bool archiveKept = settings.boolValue(Keys::SETTS_SCHEDULE_ARCHIVE);
    links.frames.setArchiveHeld(archiveKept && !inWindow);

    State next;
    next.paused = settings.boolValue(Keys::SETTS_PAUSED);
    if (broadcastKept) {
        const QDateTime until = QDateTime::fromString(settings.text(Keys::SETTS_PAUSED_UNTIL), Qt::ISODate);
        if (until.isValid() && at >= until) {
            // The override is over: the schedule decides again.
            endOwnersPause();
        }
        if (!until.isValid() || at >= until) {
            next.paused = !inWindow;
            next.bySchedule = next.paused;
            if (change)
                next.until = *change;
        }
    }
    next.since = next.paused == current.paused && current.since.isValid() ? current.since : at;
    if (next.paused && !next.bySchedule) {
        // The owner's pause began when it was asked for, in this run or one before.
        const QDateTime asked = QDateTime::fromString(settings.text(Keys::SETTS_PAUSED_SINCE), Qt::ISODate);
        if (asked.isValid() && asked <= at)
            next.since = asked;
    }
    apply(next);
    changeTimer.reset();
    if ((broadcastKept || archiveKept) && change) {
        const qint64 delayMs = std::max<qint64>(0, at.msecsTo(*change));
        changeTimer = scheduler.singleShot(std::chrono::milliseconds(delayMs), [this] { evaluate(); });
    }
}

void PauseSwitch::apply(const State& next)
{
    const bool flipped = next.paused != current.paused;
    if (!flipped && next.bySchedule == current.bySchedule && next.until == current.until
        && current.since.isValid())
        return;
    current = next;
    if (flipped) {
        // The source first: nothing leaves while the camera is being closed.
        links.frames.setPaused(next.paused);
        if (links.capture)
            links.capture->setPaused(next.paused);
        links.state.paused = next.paused;
        if (next.paused)
            links.view.setPreviewImage(links.frames.pausedImage());
    }
    if (flipped || next.paused)
        Log::warning(next.paused ? QStringLiteral("PauseSwitch: paused %1")
                                       .arg(next.bySchedule ? QStringLiteral("by the schedule until %1")
                                                                  .arg(next.until.toString(Qt::ISODate))
                                                            : QStringLiteral("by the owner"))
                                 : QStringLiteral("PauseSwitch: not paused"));
    bus.post(QString::fromLatin1(Keys::PAUSE_DID_CHANGE),
        QVariantMap { { QStringLiteral("paused"), next.paused },
            { QStringLiteral("bySchedule"), next.bySchedule }, { QStringLiteral("since"), next.since },
            { QStringLiteral("until"), next.until } });
}
