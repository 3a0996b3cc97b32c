/*
 * Follows one chosen camera from opening to live, and through outages back to live. Calls from the
 * owner, hot-plug events and timers drive it, and each change of state goes through change(),
 * which records, logs and posts it. failed() is the common way out of opening and live: it
 * releases the camera and starts the retries, which go on until a frame arrives or the owner opens
 * or closes a camera. The camera itself is touched only through the Actions callbacks.
 */
#include "capture/CameraWatch.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/capture/CaptureDevices.h"

#include <algorithm>

using State = CameraStatus::State;

CameraWatch::CameraWatch(
    NotificationBus& bus, Scheduler& scheduler, const CaptureDevices& devices, Actions actions)
    : bus(bus)
    , scheduler(scheduler)
    , actions(std::move(actions))
{
    // Hot-plug events count only when this device list sent them; the wake event below is observed
    // without naming a sender.
    const void* sender = &devices;
    bus.addObserver(
        this, QString::fromLatin1(Keys::CAPTURE_DEVICE_CONNECTED),
        [this](const Notification& n) { deviceConnected(n.object.value<DeviceMoniker>()); }, sender);
    bus.addObserver(
        this, QString::fromLatin1(Keys::CAPTURE_DEVICE_DISCONNECTED),
        [this](const Notification& n) { deviceDisconnected(n.object.value<DeviceMoniker>()); }, sender);
    bus.addObserver(
        this, QString::fromLatin1(Keys::SYSTEM_DID_WAKE), [this](const Notification&) { machineWoke(); });
}

CameraWatch::~CameraWatch()
{
    bus.removeObserver(this);
}

void CameraWatch::opening(const DeviceMoniker& camera)
{
    chosen = camera;
    retryTimer.reset();
    stopWatching();
    retryDelay = firstRetryDelay;
    change(State::Opening);
    awaitFirstFrame();
}

void CameraWatch::frameArrived()
{
    // The news is queued from the streaming thread and can come after the camera was closed, which
    // it must not undo. When already live it would needlessly start the watchdog afresh.
    if (current.state != State::Opening && current.state != State::Unavailable)
        return;
    // A retry left scheduled would close and reopen a camera that works again.
    retryTimer.reset();
    firstFrameTimer.reset();
    retryDelay = firstRetryDelay;
    change(State::Live);
    watchFrames();
}

void CameraWatch::failed(const QString& reason)
{
    stopWatching();
    // Released before change() tells anyone, so the camera is stopped by the time the owner drops
    // its last frame.
    actions.release();
    // While unavailable a failure is only a retry that did not work: the
    // next one is already scheduled, and nothing is logged again.
    if (current.state != State::Opening && current.state != State::Live)
        return;
    retryDelay = firstRetryDelay;
    change(State::Unavailable, reason);
    scheduleRetry();
}

void CameraWatch::machineWoke()
{
    // Opening and unavailable cameras are being seen to already.
    if (current.state != State::Live || !actions.delivered)
        return;
    const std::uint64_t before = actions.delivered().frames;
    wakeCheck = scheduler.singleShot(wakeFrameTimeout, [this, before] {
        wakeCheck.reset();
        if (current.state != State::Live || actions.delivered().frames != before)
            return;
        // failed() has just scheduled a retry in 2 s. That one is dropped, and retry() reopens now
        // and sets the next attempt 4 s away.
        failed(QStringLiteral("no frame within %1 s of the machine waking").arg(wakeFrameTimeout.count()));
        // At once rather than after the first retry's wait.
        retryTimer.reset();
        retry();
    });
}

void CameraWatch::closed()
{
    // Cleared before change(), which takes the camera name in the status from it.
    chosen.reset();
    retryTimer.reset();
    stopWatching();
    change(State::Closed);
}

// A camera that opens and never delivers is as lost as one that fails; a
// fresh open usually brings it back.
void CameraWatch::awaitFirstFrame()
{
    // Only opening() sets this limit. An attempt made while unavailable is cut short by the next
    // retry instead.
    firstFrameTimer = scheduler.singleShot(firstFrameTimeout, [this] {
        firstFrameTimer.reset();
        if (current.state == State::Opening)
            failed(QStringLiteral("no first frame within %1 s").arg(firstFrameTimeout.count()));
    });
}

void CameraWatch::watchFrames()
{
    if (!actions.delivered)
        return;
    // The count runs on across reopens, so the check starts from its present value, not from zero.
    framesSeen = actions.delivered().frames;
    lastNewFrameAt = scheduler.now();
    watchdog = scheduler.repeating(watchdogInterval, [this] { checkFrames(); });
}

// A camera that stays plugged in but goes quiet (a wedged driver) raises no
// error: only its frames stopping tells.
void CameraWatch::checkFrames()
{
    const Delivery delivery = actions.delivered();
    const std::chrono::milliseconds now = scheduler.now();
    if (delivery.frames != framesSeen) {
        framesSeen = delivery.frames;
        lastNewFrameAt = now;
        return;
    }
    // At 30 frames a second three intervals are 100 ms, so the limit is 5 s, as it is for an
    // unknown interval of zero. A mode with 4 s between frames gets 12 s.
    const auto stall = std::max<std::chrono::milliseconds>(shortestStall,
        std::chrono::duration_cast<std::chrono::milliseconds>(delivery.interval * stallIntervals));
    const std::chrono::milliseconds quiet = now - lastNewFrameAt;
    if (quiet < stall)
        return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(quiet).count();
    failed(QStringLiteral("no frames for %1 s").arg(seconds));
}

void CameraWatch::stopWatching()
{
    firstFrameTimer.reset();
    watchdog.reset();
    wakeCheck.reset();
}

void CameraWatch::scheduleRetry()
{
    retryTimer = scheduler.singleShot(retryDelay, [this] { retry(); });
}

void CameraWatch::retry()
{
    // Scheduled first, so a reopen that neither fails nor delivers is tried again.
    retryDelay = std::min(retryDelay * 2, longestRetryDelay);
    // While attempts keep failing the waits are 2, 4, 8, 16, 32 and then 60 s: failed() sets the
    // first, and 32 doubled is 64, cut to 60. If the reopen below fails at once, failed() finds
    // the state unavailable and leaves this timer alone.
    scheduleRetry();
    actions.reopen(*chosen);
}

void CameraWatch::deviceConnected(const DeviceMoniker& device)
{
    if (current.state != State::Unavailable || !chosen || !(device == *chosen))
        return;
    // The delay starts over and is not doubled, so if this open fails the next one follows in 2 s.
    // Replacing the timer also keeps an older retry from interrupting this attempt.
    retryDelay = firstRetryDelay;
    scheduleRetry();
    actions.reopen(*chosen);
}

void CameraWatch::deviceDisconnected(const DeviceMoniker& device)
{
    if (chosen && device == *chosen)
        failed(QStringLiteral("the camera was disconnected"));
}

void CameraWatch::change(State state, const QString& reason)
{
    const bool live = state == State::Live && actions.route;
    CameraStatus next { state, chosen ? chosen->displayName : QString(), reason,
        live ? actions.route() : QString() };
    if (next == current)
        return;
    // Stored before anyone is told, so a listener that asks status() gets the new state.
    current = std::move(next);
    Log::warning(QStringLiteral("CameraWatch: stateChanged: %1").arg(describe(current)));
    if (actions.changed)
        actions.changed(current);
    current.post(bus, this);
}

QString CameraWatch::describe(const CameraStatus& status)
{
    switch (status.state) {
    case State::Closed:
        return QStringLiteral("No camera is open.");
    case State::Opening:
        return QStringLiteral("Opening the camera “%1”.").arg(status.camera);
    case State::Live:
        return QStringLiteral("The camera “%1” is live.").arg(status.camera);
    case State::Unavailable:
        break;
    }
    // Both values go into one arg() call, which replaces them in a single pass; chained calls
    // would also fill a "%2" that is part of a camera's name.
    return QStringLiteral("The camera “%1” is unavailable, waiting for it to come back - %2")
        .arg(status.camera, status.reason);
}
