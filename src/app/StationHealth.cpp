/*
 * Turns bus notifications into one verdict per health area. The handlers read a notification into
 * facts, get a state and a text for them, mostly from HealthRules, and pass these to set(), which
 * stores them, stamps the time and emits changed(). The service, router and reachability facts are
 * kept between notifications because their verdicts combine several of them: heartbeats, server
 * discovery and uploads all feed the service area, and a failed request also marks an earlier
 * reachability result stale. The report functions only read the stored entries.
 */
#include "app/StationHealth.h"

#include "capture/CameraReasons.h"
#include "capture/CameraStatus.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/capture/DeviceMoniker.h"
#include "platform/portmap/PortMapper.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace {
// An object that holds no map gives an empty one, so the handlers then read empty strings, false
// and 0 instead of failing.
QVariantMap mapOf(const Notification& notification)
{
    return notification.object.toMap();
}
} // namespace

const std::array<StationHealth::Area, StationHealth::areaCount>& StationHealth::areas()
{
    static const std::array<Area, areaCount> all { Area::Settings, Area::Keyring, Area::Service,
        Area::Servers, Area::Xmpp, Area::Camera, Area::LocalServer, Area::Router, Area::Reachability,
        Area::Privacy };
    return all;
}

QString StationHealth::areaName(Area area)
{
    // Indexed by the enum's value, so the names stand in the order of Area. A new area needs its
    // place in the enum, in areaCount, here and in areas().
    static const char* const names[areaCount] { "settings", "keyring", "service", "servers", "xmpp", "camera",
        "local-server", "router", "reachability", "privacy" };
    return QString::fromLatin1(names[static_cast<int>(area)]);
}

QString StationHealth::stateName(State state)
{
    switch (state) {
    case State::Ok:
        return QStringLiteral("ok");
    case State::Warn:
        return QStringLiteral("warn");
    case State::Fail:
        return QStringLiteral("fail");
    default:
        return QStringLiteral("unknown");
    }
}

StationHealth::StationHealth(NotificationBus& bus, Clock clock)
    : bus(bus)
    , clock(std::move(clock))
{
    using namespace Keys;
    // Only the text is filled in: the state stays Unknown and the change time invalid until a
    // first verdict arrives.
    for (Area area : areas())
        entries[static_cast<int>(area)].text
            = QCoreApplication::translate("StationHealth", "not checked yet");
    bus.addObserver(this, QString::fromLatin1(NOTIF_SETTINGS_STAT), [this](const Notification& notification) {
        const QVariantMap map = mapOf(notification);
        auto text = [&map](const char* name) { return map.value(QLatin1String(name)).toString(); };
        set(Area::Settings,
            HealthRules::settings({ text("file"), map.value(QStringLiteral("writable")).toBool(),
                text("problem"), text("setAside"), text("setAsideReason"),
                map.value(QStringLiteral("retrySeconds")).toInt() }));
    });
    bus.addObserver(this, QString::fromLatin1(NOTIF_KEYRING_STAT), [this](const Notification& notification) {
        set(Area::Keyring,
            HealthRules::keyring(mapOf(notification).value(QStringLiteral("outcome")).toString()));
    });
    // Sign-in changes one fact of the service area; the verdict is worked out again from all of
    // them, so an earlier heartbeat result still counts.
    bus.addObserver(this, QString::fromLatin1(NOTIF_VERIFIED), [this](const Notification&) {
        service.verified = true;
        set(Area::Service, HealthRules::service(service));
    });
    bus.addObserver(this, QString::fromLatin1(NOTIF_NOT_VERIFIED), [this](const Notification&) {
        service.verified = false;
        set(Area::Service, HealthRules::service(service));
    });
    observe(NOTIF_GOT_SERVERS, &StationHealth::gotServers);
    observe(NOTIF_SERVERS_FAILED, &StationHealth::serversFailed);
    observe(NOTIF_HEARTBEAT_RESULT, &StationHealth::heartbeatResult);
    observe(NOTIF_XMPP_STAT, &StationHealth::xmppStatus);
    observe(NOTIF_XMPP_ERROR, &StationHealth::xmppError);
    observe(CAMERA_STATE_DID_CHANGE, &StationHealth::cameraStatus);
    observe(CAPTURE_DEVICE_DISCONNECTED, &StationHealth::cameraDisconnected);
    observe(NOTIF_LOCAL_SERVER_STAT, &StationHealth::localServer);
    observe(PORT_MAPPING_DID_CHANGE, &StationHealth::mappingChanged);
    observe(PORT_MAPPER_DID_FINISH_WORK, &StationHealth::mapperFinished);
    bus.addObserver(this, QString::fromLatin1(PORT_MAPPER_DID_START_WORK), [this](const Notification&) {
        router.working = true;
        set(Area::Router, HealthRules::router(router));
    });
    observe(NOTIF_REMOTE_CHECK, &StationHealth::remoteCheck);
    observe(NOTIF_UPLOAD_ANSWERED, &StationHealth::uploadAnswered);
    observe(NOTIF_PORT_MAPPING_STAT, &StationHealth::portMappingStatus);
    observe(PAUSE_DID_CHANGE, &StationHealth::pauseChanged);
}

StationHealth::~StationHealth()
{
    // The observers capture this and are registered under it, so one call takes them all off the
    // bus.
    bus.removeObserver(this);
}

void StationHealth::observe(const char* name, void (StationHealth::*handler)(const Notification&))
{
    bus.addObserver(
        this, QString::fromLatin1(name), [this, handler](const Notification& n) { (this->*handler)(n); });
}

void StationHealth::set(Area area, const HealthRules::Verdict& verdict)
{
    // An unknown verdict without a text leaves what is known alone.
    if (verdict.state == State::Unknown && verdict.text.isEmpty())
        return;
    Entry& current = entries[static_cast<int>(area)];
    // A repeated verdict keeps the old time and emits nothing, so the time tells when the area
    // last changed, not when it was last checked.
    if (current.state == verdict.state && current.text == verdict.text)
        return;
    // Stored before the signal, so that a slot calling entry() reads the new verdict.
    current = Entry { verdict.state, verdict.text, clock() };
    emit changed(area);
}

QString StationHealth::report() const
{
    QString text;
    for (Area area : areas()) {
        const Entry& current = entry(area);
        text += QStringLiteral("%1 %2: %3\n").arg(stateName(current.state), areaName(area), current.text);
    }
    return text;
}

// Warn and Unknown do not count as failures, so a station where nothing has been checked yet gives
// false.
bool StationHealth::anyFailed() const
{
    return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.state == State::Fail; });
}

void StationHealth::gotServers(const Notification&)
{
    // Runs before the verdict is worked out, so that a heartbeat failure from before this answer
    // no longer weighs on it.
    serviceAnswered();
    service.webHostAnswers = true;
    set(Area::Servers,
        { State::Ok, QCoreApplication::translate("StationHealth", "server details received") });
    set(Area::Service, HealthRules::service(service));
}

void StationHealth::serversFailed(const Notification& notification)
{
    const QVariantMap map = mapOf(notification);
    const QString error = map.value(QStringLiteral("error")).toString();
    const bool answered = map.value(QStringLiteral("answered")).toBool();
    // A reply that carries an error still proves the service can be reached. The servers area gets
    // the failure either way, but only silence makes the reachability result stale.
    if (answered)
        serviceAnswered();
    else
        serviceFailed();
    // Set after the helpers: serviceAnswered() clears a false value to unset, and the definite
    // result of this request must stand.
    service.webHostAnswers = answered;
    service.webHostError = error;
    set(Area::Servers, HealthRules::serversFailed(error));
    set(Area::Service, HealthRules::service(service));
}

void StationHealth::heartbeatResult(const Notification& notification)
{
    const QVariantMap map = mapOf(notification);
    const bool ok = map.value(QStringLiteral("ok")).toBool();
    if (ok) {
        serviceAnswered();
        // A good heartbeat is proof enough, so the upload that stood in for it is forgotten.
        service.uploadAnswered.clear();
        service.webHostAnswers = true;
    } else {
        serviceFailed();
    }
    service.lastHeartbeat = clock();
    service.heartbeatOk = ok;
    service.heartbeatError = map.value(QStringLiteral("error")).toString();
    set(Area::Service, HealthRules::service(service));
}

// An unset flag is not equal to false, so only a known failure lets an upload through. After a
// failed heartbeat heartbeatOk is false; the first answered upload clears it to unset and is
// noted, and the next one returns at the test unless the web host or a heartbeat has failed again.
void StationHealth::uploadAnswered(const Notification& notification)
{
    // Frames go up several times a second: only the first after a failure says something new.
    if (service.heartbeatOk != false && service.webHostAnswers != false)
        return;
    serviceAnswered();
    service.uploadAnswered = notification.object.toString();
    service.uploadAnsweredAt = clock();
    set(Area::Service, HealthRules::service(service));
}

void StationHealth::serviceAnswered()
{
    // Only a known failure is cleared, and to unset rather than true: the answer came from some
    // other request, so it does not show that this one works. A true value stays.
    if (service.heartbeatOk == false)
        service.heartbeatOk.reset();
    if (service.webHostAnswers == false)
        service.webHostAnswers.reset();
}

void StationHealth::serviceFailed()
{
    service.uploadAnswered.clear();
    // Nothing to mark before the first remote check, and one failure is enough: later ones change
    // nothing until remoteCheck() replaces the facts.
    if (!reachability || reachability->staleAfterFailure)
        return;
    reachability->staleAfterFailure = true;
    set(Area::Reachability, HealthRules::reachability(*reachability));
}

void StationHealth::portMappingStatus(const Notification& notification)
{
    router.mappingOff = mapOf(notification).value(QStringLiteral("off")).toString();
    // With no reason for being off, no mapping status and no work under way, the area goes back to
    // its first text. The text must be given, since set() ignores an Unknown verdict without one.
    if (router.mappingOff.isEmpty() && !router.mappingStatus && !router.working)
        set(Area::Router,
            { State::Unknown, QCoreApplication::translate("StationHealth", "not checked yet") });
    else
        set(Area::Router, HealthRules::router(router));
}

void StationHealth::xmppStatus(const Notification& notification)
{
    if (notification.object.toBool()) {
        // Signing in is what ends a remembered error. Until then a signed-out status is dropped,
        // so the sequence error, signed out keeps the error's text instead of the plainer "signed
        // out".
        xmppFailed = false;
        set(Area::Xmpp,
            { State::Ok,
                QCoreApplication::translate("StationHealth", "signed in; the service's commands arrive") });
    } else if (!xmppFailed) {
        set(Area::Xmpp, { State::Warn, QCoreApplication::translate("StationHealth", "signed out") });
    }
}

void StationHealth::xmppError(const Notification& notification)
{
    const QVariantMap map = mapOf(notification);
    xmppFailed = true;
    HealthRules::XmppFacts facts;
    facts.error = map.value(QStringLiteral("error")).toString();
    facts.reason = map.value(QStringLiteral("reason")).toString();
    facts.retrySeconds = map.value(QStringLiteral("retrySeconds")).toInt();
    facts.backingOff = map.value(QStringLiteral("backingOff")).toBool();
    facts.at = clock();
    set(Area::Xmpp, HealthRules::xmppError(facts));
}

void StationHealth::cameraStatus(const Notification& notification)
{
    // value() gives a default CameraStatus when the object holds another type, so that case is
    // reported like any status.
    const auto status = notification.object.value<CameraStatus>();
    set(Area::Camera,
        HealthRules::camera(CameraStatus::stateName(status.state), status.camera,
            CameraReasons::shown(status.reason), status.route));
}

void StationHealth::cameraDisconnected(const Notification& notification)
{
    // The camera is recognised by the text of its entry, which has to begin with the display name
    // and a space. The check depends on how HealthRules::camera words its verdicts; the space
    // keeps "Cam" from matching "Cam2 is live".
    const QString name = notification.object.value<DeviceMoniker>().displayName;
    // Only the camera the station reported on; another camera going away is no concern.
    if (!name.isEmpty() && entry(Area::Camera).text.startsWith(name + QLatin1Char(' ')))
        set(Area::Camera,
            HealthRules::camera(QStringLiteral("unavailable"), name,
                QCoreApplication::translate("StationHealth", "the camera was disconnected")));
}

void StationHealth::localServer(const Notification& notification)
{
    const QVariantMap map = mapOf(notification);
    lastLocalPort = map.value(QStringLiteral("port")).toInt();
    set(Area::LocalServer,
        HealthRules::localServer(lastLocalPort, map.value(QStringLiteral("error")).toString()));
}

void StationHealth::mappingChanged(const Notification& notification)
{
    const auto* mapping = notification.object.value<PortMapping*>();
    // Null when the object holds no PortMapping pointer; the router facts then stay as they were.
    if (!mapping)
        return;
    // The values are copied out and the pointer is not kept, so the mapping may go away after the
    // notification.
    router.mappingStatus = static_cast<int>(mapping->status());
    router.localPort = mapping->localPort();
    router.externalPort = mapping->externalPort();
    set(Area::Router, HealthRules::router(router));
}

void StationHealth::mapperFinished(const Notification& notification)
{
    // Ends the state that the start notification set; without it the router area would go on
    // counting as working.
    router.working = false;
    router.externalAddress = notification.object.toString();
    set(Area::Router, HealthRules::router(router));
}

void StationHealth::remoteCheck(const Notification& notification)
{
    // Anything but REMOTE_CHECK_ON counts as not reachable. The facts are replaced whole, with the
    // external port known at this moment, so a stale mark from an earlier failure does not carry
    // over.
    reachability = HealthRules::ReachabilityFacts {
        notification.object.toString() == QLatin1String(Keys::REMOTE_CHECK_ON), router.externalPort, clock()
    };
    set(Area::Reachability, HealthRules::reachability(*reachability));
}

void StationHealth::pauseChanged(const Notification& notification)
{
    // The map carries the whole pause state each time, so nothing is remembered here; the clock's
    // time goes along as the last fact.
    const QVariantMap map = mapOf(notification);
    set(Area::Privacy,
        HealthRules::privacy({ map.value(QStringLiteral("paused")).toBool(),
            map.value(QStringLiteral("bySchedule")).toBool(), map.value(QStringLiteral("since")).toDateTime(),
            map.value(QStringLiteral("until")).toDateTime(), clock() }));
}
