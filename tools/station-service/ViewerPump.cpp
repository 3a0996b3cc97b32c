#include "ViewerPump.h"

#include "AccountStore.h"
#include "XmppService.h"

#include <QPointer>

ViewerPump::ViewerPump(ServiceContext& serviceContext, QObject* parent)
    : QObject(parent)
    , context(serviceContext)
{
    // This is also the longest wait, about 5 seconds, before a failed start is retried.
    tick.setInterval(std::chrono::seconds(5));
    connect(&tick, &QTimer::timeout, this, &ViewerPump::onTick);
    tick.start();
}

void ViewerPump::viewed(const QString& cameraId)
{
    if (!context.accounts.byCameraId(cameraId))
        return;
    Watch& watch = watches[cameraId];
    // Must be asked before the view time is updated, or no visit would ever look new.
    const bool newVisit = !isWatched(cameraId);
    watch.lastView = QDateTime::currentDateTimeUtc();
    if (newVisit && !watch.held)
        sendStart(cameraId, watch, true);
}

void ViewerPump::hold(const QString& cameraId)
{
    if (context.accounts.byCameraId(cameraId))
        watches[cameraId].held = true;
}

// Called after a start has been delivered by other means, so that start counts as the latest and
// the next repeat waits a full interval.
void ViewerPump::release(const QString& cameraId)
{
    if (!context.accounts.byCameraId(cameraId))
        return;
    Watch& watch = watches[cameraId];
    watch.held = false;
    watch.lastStart = QDateTime::currentDateTimeUtc();
    watch.lastStartFailed = false;
}

bool ViewerPump::isHeld(const QString& cameraId) const
{
    const auto it = watches.find(cameraId);
    return it != watches.end() && it->second.held;
}

bool ViewerPump::isWatched(const QString& cameraId) const
{
    const auto it = watches.find(cameraId);
    // An entry created by hold() or release() has no view time yet and is not watched.
    return it != watches.end() && it->second.lastView.isValid()
        && it->second.lastView.secsTo(QDateTime::currentDateTimeUtc()) < viewerTimeout.count();
}

int ViewerPump::startsSent(const QString& cameraId) const
{
    const auto it = watches.find(cameraId);
    return it == watches.end() ? 0 : it->second.starts;
}

void ViewerPump::onTick()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto& [cameraId, watch] : watches) {
        const bool due = watch.lastStartFailed || watch.lastStart.secsTo(now) >= repeatInterval.count();
        if (!watch.held && isWatched(cameraId) && due)
            sendStart(cameraId, watch, false);
    }
}

void ViewerPump::sendStart(const QString& cameraId, Watch& watch, bool firstOfVisit)
{
    const Account* account = context.accounts.byCameraId(cameraId);
    if (!account)
        return;
    watch.lastStart = QDateTime::currentDateTimeUtc();
    const auto road = context.xmpp.onlineJid(*account).isEmpty() ? CommandChannels::Road::Http
                                                                 : CommandChannels::Road::Xmpp;
    // Only the first start of a visit goes into the station's command list,
    // so the repetitions do not push the operator's commands out. A start
    // that did not go (a station not yet signed in or reachable) is tried
    // again at the next tick rather than after the whole interval.
    context.commands.send(
        *account, QStringLiteral("startbroadcasting|") + cameraId, road, QString(),
        [pump = QPointer<ViewerPump>(this), cameraId](bool sent, const QString&) {
            if (!pump)
                return;
            Watch& started = pump->watches[cameraId];
            started.lastStartFailed = !sent;
            if (sent)
                ++started.starts;
        },
        firstOfVisit);
}
