/*
 * Compares each presence change with the last state seen, so that only transitions lead to a
 * notice. A lost connection first has to outlast a timer, while a lost camera is reported at once.
 * The two told flags remember whether a loss was announced and so decide whether the return is
 * announced too.
 */
#include "app/OutageNotices.h"

#include "app/StationPresence.h"
#include "platform/DesktopNotifications.h"

namespace {
// A loss and its return share one topic; station and camera have separate ones.
const QString stationTopic = QStringLiteral("station");
const QString cameraTopic = QStringLiteral("camera");
} // namespace

// No state is read here. A station already online is first noticed at the next change signal, and
// the camera counts as available until a signal shows otherwise.
OutageNotices::OutageNotices(StationPresence& presence, DesktopNotifications& notifications,
    Scheduler& scheduler, ShownInWindow shownInWindow)
    : presence(presence)
    , notifications(notifications)
    , scheduler(scheduler)
    , shownInWindow(std::move(shownInWindow))
{
    connect(&presence, &StationPresence::changed, this, &OutageNotices::update);
}

OutageNotices::~OutageNotices() = default;

void OutageNotices::update()
{
    followOnline();
    followCamera();
}

// Only a station that was online can go offline; a sign-in still under way is not an outage.
void OutageNotices::followOnline()
{
    const bool online = presence.online();
    // A change signal that leaves the online state as it was must not restart the minute.
    if (online == wasOnline)
        return;
    wasOnline = online;
    if (!online) {
        offlineTimer = scheduler.singleShot(offlineGrace, [this] { offlineTooLong(); });
        return;
    }
    offlineTimer.reset();
    // Still false if the station returned before the minute was up or a window showed the alert,
    // so no return is announced.
    if (!toldOffline)
        return;
    toldOffline = false;
    notifications.notify(
        stationTopic, tr("Zelvanor is back online"), tr("Viewers can see the station again."));
}

// The window is asked when the minute has passed, not when the outage begins. If it shows the
// alert, this outage gets no desktop notice later either.
void OutageNotices::offlineTooLong()
{
    if (shown(Alert::Offline))
        return;
    toldOffline = true;
    notifications.notify(stationTopic, tr("Zelvanor is offline"),
        tr("The station has been offline for more than a minute; viewers cannot see it."));
}

void OutageNotices::followCamera()
{
    const bool available = presence.cameraAvailable();
    if (available == cameraWasAvailable)
        return;
    // Recorded before the window is asked, so a loss already shown there is not announced
    // afterwards.
    cameraWasAvailable = available;
    if (!available) {
        if (shown(Alert::CameraLost))
            return;
        toldCameraLost = true;
        notifications.notify(cameraTopic, tr("The camera is unavailable"),
            tr("Zelvanor lost its camera; it broadcasts again when the camera is back."));
        return;
    }
    if (!toldCameraLost)
        return;
    toldCameraLost = false;
    notifications.notify(
        cameraTopic, tr("The camera is back"), tr("Zelvanor broadcasts from the camera again."));
}

bool OutageNotices::shown(Alert alert) const
{
    // An empty function counts as no window showing the alert.
    return shownInWindow && shownInWindow(alert);
}
