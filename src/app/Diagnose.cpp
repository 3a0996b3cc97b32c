/*
 * Runs three chains of checks side by side and calls back once when they are done or time is up.
 * One chain fetches the server details and then tries an XMPP sign-in, one waits for a camera
 * frame, and one binds the local server, maps its port and asks for a reachability check. The
 * chains share the counter pending, and a chain reports its end through checkEnded, whichever step
 * it stops at. Results reach the health either directly through health.set or as notifications on
 * the bus. Steps that answer later come back through bus observers, timers or queued calls.
 */
#include "app/Diagnose.h"

#include "capture/CameraWatch.h"

#include "app/StationHealth.h"
#include "capture/CameraData.h"
#include "capture/CameraStatus.h"
#include "capture/CameraWatch.h"
#include "capture/FrameSource.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/CaptureSession.h"
#include "platform/portmap/PortMapper.h"
#include "platform/xmpp/QXmppClientStream.h"
#include "remote/Jabber.h"
#include "remote/MyHTTPServer.h"
#include "service/GetServers.h"
#include "service/RemoteCheck.h"

#include <QCoreApplication>

namespace {
using Area = StationHealth::Area;
using HealthRules::State;

// Text for a step that was skipped because an earlier one gave it nothing to work on, such as "not
// checked: no server details". The callers pair it with Warn, not Fail, since the step itself was
// never tried.
QString notChecked(const QString& why)
{
    return QCoreApplication::translate("Diagnose", "not checked: %1").arg(why);
}
} // namespace

Diagnose::Diagnose(const Platform& platform, StationHealth& health, PortMapper* mapper)
    : platform(platform)
    , health(health)
    , mapper(mapper)
{
}

Diagnose::~Diagnose()
{
    // The observers and the frame handler capture this, so both are detached before the members
    // go.
    platform.bus.removeObserver(this);
    if (session)
        session->setFrameHandler(nullptr);
}

void Diagnose::start(std::function<void()> finished)
{
    // Stored first, because finish() returns at once while whenFinished is empty.
    whenFinished = std::move(finished);
    // Counted before any check starts, so one that ends at once cannot finish the run.
    pending = 3;
    deadlineTimer = platform.scheduler.singleShot(deadline, [this] { finish(); });
    checkService();
    checkCamera();
    checkLocalServerAndRouter();
}

void Diagnose::checkService()
{
    // Puts the stored verdict on the bus; nothing is verified anew here.
    platform.bus.post(QString::fromLatin1(
        platform.settings.boolValue(Keys::SETTS_VERIFIED) ? Keys::NOTIF_VERIFIED : Keys::NOTIF_NOT_VERIFIED));
    // Both observers are in place before getServers() is called, so even an immediate answer is
    // heard. Either outcome carries the chain on: details lead to checkXmpp, a failure ends it
    // here.
    platform.bus.addObserver(this, QString::fromLatin1(Keys::NOTIF_GOT_SERVERS),
        [this](const Notification& n) { checkXmpp(n.object.value<ServerDetails>()); });
    platform.bus.addObserver(
        this, QString::fromLatin1(Keys::NOTIF_SERVERS_FAILED), [this](const Notification&) {
            health.set(Area::Xmpp,
                { State::Warn, notChecked(QCoreApplication::translate("Diagnose", "no server details")) });
            checkEnded();
        });
    servers = std::make_unique<GetServers>(platform);
    servers->getServers();
}

void Diagnose::checkXmpp(const ServerDetails& details)
{
    auto stream = std::make_unique<QXmppClientStream>(platform.config, platform.scheduler);
    jabber = std::make_unique<Jabber>(platform, std::move(stream));
    jabber->setServerDetails(details);
    // One attempt is enough for a diagnosis; the first status notification is taken as the answer.
    jabber->setRetrying(false);
    // Registered under the Jabber object instead of this, so that removing it leaves the
    // subscriptions held under this alone. The last argument limits it to notifications from this
    // session.
    platform.bus.addObserver(
        jabber.get(), QString::fromLatin1(Keys::NOTIF_XMPP_STAT),
        [this](const Notification&) {
            // Signed in or not, the check has its answer; the session goes
            // without a word more (its destruction posts nothing).
            platform.bus.removeObserver(jabber.get());
            // Deleting is put off to the event loop, because this callback can be running inside a
            // call made by the Jabber object itself.
            QMetaObject::invokeMethod(
                this, [this] { jabber.reset(); }, Qt::QueuedConnection);
            checkEnded();
        },
        jabber.get());
    jabber->startJabber();
}

void Diagnose::checkCamera()
{
    CameraData cameras(platform.settings);
    const QVariant stored = platform.settings.value(Keys::SETTS_DEVICE_MONIKERS);
    // An absent setting is passed as nullopt, which keeps it distinct from a stored but empty
    // archive.
    cameras.decodeMonikerArchive(
        stored.isValid() ? std::optional<QByteArray>(stored.toByteArray()) : std::nullopt);
    if (!cameras.deviceMonikers || cameras.deviceMonikers->isEmpty() || !platform.capture) {
        health.set(Area::Camera,
            { State::Fail,
                QCoreApplication::translate(
                    "Diagnose", "no camera is saved: choose one in the preferences or with --use-camera") });
        checkEnded();
        return;
    }
    // Only the first saved camera is tried, even when the list holds more.
    const DeviceMoniker moniker = cameras.deviceMonikers->first();
    QString error;
    camera = platform.capture->open(moniker, &error);
    session = camera ? platform.capture->createSession() : nullptr;
    // The session exists only if the camera opened, and the short circuit keeps addInput from
    // being called on a null session. Both failures leave their reason in error, which goes out
    // with the status.
    if (!camera || !session->addInput(*camera, &error)) {
        CameraStatus { CameraStatus::State::Unavailable, moniker.displayName, error, {} }.post(platform.bus);
        checkEnded();
        return;
    }
    CameraStatus { CameraStatus::State::Opening, moniker.displayName, {}, {} }.post(platform.bus);
    // The streaming thread: the first frame is answered on the main thread;
    // once the handler is replaced no more calls come, and queued ones die with this object.
    session->setFrameHandler([this](FramePtr) {
        // Several frames can queue a call before the handler is replaced. With three queued, the
        // first ends the check and the other two return at the guard in cameraChecked, so pending
        // drops by one, not three.
        QMetaObject::invokeMethod(
            this, [this] { firstFrame(); }, Qt::QueuedConnection);
    });
    session->startRunning();
    // The running station's rule: an open without a first frame in this time has failed.
    firstFrameTimer = platform.scheduler.singleShot(CameraWatch::firstFrameTimeout, [this] {
        cameraChecked(CameraStatus::State::Unavailable,
            QCoreApplication::translate("Diagnose", "no first frame within %1 s")
                .arg(CameraWatch::firstFrameTimeout.count()));
    });
}

void Diagnose::firstFrame()
{
    cameraChecked(CameraStatus::State::Live, {});
}

void Diagnose::cameraChecked(CameraStatus::State state, const QString& reason)
{
    // An empty session or camera means the check has already ended; a late frame must not count it
    // again.
    if (!session || !camera)
        return;
    firstFrameTimer.reset();
    // Name and route are copied now, because the camera is destroyed before the status is posted.
    const QString name = camera->moniker().displayName;
    const QString route = camera->route();
    // The order matters: frames are cut off first, then the session stops and goes while the
    // camera it was given as input still exists, and only then is the camera closed.
    session->setFrameHandler(nullptr);
    session->stopRunning();
    session.reset();
    camera->close();
    camera.reset();
    // Which way it was opened is told only of a camera that delivered.
    CameraStatus { state, name, reason, state == CameraStatus::State::Live ? route : QString() }.post(
        platform.bus);
    checkEnded();
}

void Diagnose::checkLocalServerAndRouter()
{
    noFrames = std::make_unique<FrameSource>(FrameSource::Environment {
        platform.settings, platform.bus, platform.scheduler, noTimestamp, QRectF() });
    localServer = std::make_unique<MyHTTPServer>(
        platform.settings, platform.bus, platform.scheduler, platform.config, *noFrames);
    QString error;
    // The server has to be listening before the router is asked, since its port is what gets
    // mapped. Without it both remaining areas are answered here and the chain ends.
    if (!localServer->start(&error)) {
        health.set(Area::Router,
            { State::Warn,
                notChecked(QCoreApplication::translate("Diagnose", "the local server is not listening")) });
        health.set(Area::Reachability,
            { State::Warn, notChecked(QCoreApplication::translate("Diagnose", "no port was forwarded")) });
        checkEnded();
        return;
    }
    // The running station's rule: it would not ask the router either.
    const bool upnp = platform.settings.boolValue(Keys::SETTS_UPNP);
    if (!mapper || !mapper->mapsPorts() || !upnp) {
        // With UPnP on, the mapper is what rules mapping out, so the option is named as the
        // reason; otherwise the setting is.
        health.set(Area::Router,
            HealthRules::mappingOff(upnp
                    ? QStringLiteral("--no-port-mapping")
                    : QCoreApplication::translate("Diagnose", "UPnP is off in Direct Access")));
        health.set(Area::Reachability,
            { State::Warn, notChecked(QCoreApplication::translate("Diagnose", "no port was forwarded")) });
        checkEnded();
        return;
    }
    platform.bus.addObserver(
        this, QString::fromLatin1(Keys::PORT_MAPPING_DID_CHANGE),
        [this](const Notification& n) { mappingChanged(n.object.value<PortMapping*>()); }, mapper);
    mapper->start();
    mapping = mapper->addTcpMapping(localServer->port(), localServer->port());
}

void Diagnose::mappingChanged(PortMapping* changed)
{
    // Notifications about other mappings are ignored, and Trying is not yet an outcome, so the
    // chain keeps waiting.
    if (!changed || changed != mapping || changed->status() == PortMapping::Status::Trying)
        return;
    if (changed->status() != PortMapping::Status::Mapped) {
        health.set(Area::Reachability,
            { State::Warn, notChecked(QCoreApplication::translate("Diagnose", "no port was forwarded")) });
        checkEnded();
        return;
    }
    // Asked once: a renewal later must not start a second check.
    mapping = nullptr;
    // The chain is still open at this point; it ends when the reachability verdict arrives, not
    // when the port is mapped.
    platform.bus.addObserver(
        this, QString::fromLatin1(Keys::NOTIF_REMOTE_CHECK), [this](const Notification&) {
            QMetaObject::invokeMethod(
                this, [this] { remoteCheck.reset(); }, Qt::QueuedConnection);
            checkEnded();
        });
    remoteCheck = std::make_unique<RemoteCheck>(platform);
    remoteCheck->checkRemoteConn();
}

void Diagnose::checkEnded()
{
    // Counts 3, 2, 1, 0 and finishes on reaching 0. The test for a positive value stops a surplus
    // call from taking the counter below zero.
    if (pending > 0 && --pending == 0)
        finish();
}

void Diagnose::finish()
{
    // Chains that end after the deadline can still bring pending to 0 and arrive here again; the
    // emptied callback turns them away.
    if (!whenFinished)
        return;
    deadlineTimer.reset();
    // An area nobody could answer in time says so instead of staying unknown.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline).count();
    for (Area area : StationHealth::areas()) {
        const StationHealth::Entry& entry = health.entry(area);
        // Areas that already have a result keep it. With the deadline of 40000 ms, the others get
        // their present text followed by "(no answer within 40 s)".
        if (entry.state == State::Unknown)
            health.set(area,
                { State::Warn,
                    QCoreApplication::translate("Diagnose", "%1 (no answer within %2 s)")
                        .arg(entry.text)
                        .arg(seconds) });
    }
    if (mapper)
        mapper->stopAndWait();
    // Moved to a local and cleared before the call, because a moved-from std::function is not
    // guaranteed to be empty. A second finish() made from within the callback therefore returns at
    // the top.
    auto finished = std::move(whenFinished);
    whenFinished = nullptr;
    finished();
}
