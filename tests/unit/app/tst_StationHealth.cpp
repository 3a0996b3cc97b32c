/*
 * Replays notifications on a private bus into a StationHealth and checks the state and sentence it
 * gives for one area at a time. Most cases are table rows holding a closure, which the test runs
 * only after the StationHealth is built on the bus, so the verdict comes from the posts alone. The
 * clock is passed in where a time matters, which makes times in the sentences predictable. The
 * locale test skips the bus and calls the HealthRules functions directly. The last two tests
 * change the process-wide locale or translations, and put them back before they compare results.
 */
#include "FakePortMapper.h"

#include "app/HealthRules.h"
#include "app/StationHealth.h"
#include "capture/CameraStatus.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/Translations.h"
#include "platform/capture/DeviceMoniker.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Keys;
using Area = StationHealth::Area;
using State = StationHealth::State;

namespace {
using Steps = std::function<void(NotificationBus&)>;

// Builds the payload of a notification. Keys are taken as Latin-1, and if a key is given twice the
// later value replaces the earlier one.
QVariantMap map(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap out;
    for (const auto& [key, value] : values)
        out.insert(QString::fromLatin1(key), value);
    return out;
}

// Returns a closure that posts later, when the test has a bus. The closure copies the object but
// keeps only the pointer to the name, so pass a string that lives as long as the program, as
// literals do.
Steps post(const char* name, const QVariant& object = {})
{
    return [name, object](NotificationBus& bus) { bus.post(QString::fromLatin1(name), object); };
}

// Joins two steps into one that runs them in that order. Longer sequences are made by nesting:
// then(a, then(b, c)) posts a, b, c. Both closures are copied, so a shared step such as
// heartbeatFailed can go into many rows.
Steps then(Steps first, Steps second)
{
    return [first, second](NotificationBus& bus) {
        first(bus);
        second(bus);
    };
}

// The mapper's finish event with the router's address, after a mapping's change.
Steps mapping(PortMapping::Status status, int local, int external, const QString& address)
{
    // The notification carries only a raw pointer, so the closure has to keep the mapping alive.
    // Shared ownership is needed because std::function must be copyable; the copies in the table
    // and in the running test all refer to the same mapping.
    auto forward = std::make_shared<FakePortMapping>(local, external);
    forward->state = status;
    return [forward, address](NotificationBus& bus) {
        bus.post(QString::fromLatin1(PORT_MAPPER_DID_START_WORK));
        // The explicit template argument stores the pointer as the base type PortMapping*, not as
        // the FakePortMapping* that get() returns.
        bus.post(
            QString::fromLatin1(PORT_MAPPING_DID_CHANGE), QVariant::fromValue<PortMapping*>(forward.get()));
        // The address comes with the finish event, not with the mapping, so a verdict that names
        // both has to combine two posts.
        bus.post(QString::fromLatin1(PORT_MAPPER_DID_FINISH_WORK), address);
    };
}

// Posts a whole CameraStatus by value. The strings are read as Latin-1, so keep them to plain
// ASCII here; the translation test builds its own status because its reasons contain typographic
// quotes.
Steps camera(CameraStatus::State state, const char* name, const char* reason = "", const char* route = "")
{
    return post(CAMERA_STATE_DID_CHANGE,
        QVariant::fromValue(CameraStatus {
            state, QString::fromLatin1(name), QString::fromLatin1(reason), QString::fromLatin1(route) }));
}

// The rows show how the last parameters shape the sentence: 10 seconds without backing off gives
// "retrying every 10 s", 20 seconds with it gives "trying again in 20 s", and 0 seconds adds no
// retry clause.
Steps xmppError(const char* error, int retrySeconds, const char* reason = "network", bool backingOff = false)
{
    return post(NOTIF_XMPP_ERROR,
        map({ { "error", QString::fromLatin1(error) }, { "retrySeconds", retrySeconds },
            { "reason", QString::fromLatin1(reason) }, { "backingOff", backingOff } }));
}
} // namespace

// Makes the closure type known to Qt's meta-type system, through which QtTest stores column
// values. It has to stand outside the unnamed namespace and before the first addColumn or QFETCH
// of Steps.
Q_DECLARE_METATYPE(Steps)

class tst_StationHealth : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs slots by name: one ending in _data fills the table, then the slot without the
    // suffix runs once for each row. Renaming one of a pair means renaming the other.
    void areaVerdicts_data();
    void areaVerdicts();
    void reportListsEveryAreaInOrder();
    void changeIsSignalledOnceWithItsTime();
    void timesFollowTheLocale_data();
    void timesFollowTheLocale();
    void theCamerasReasonIsInTheUsersLanguage_data();
    void theCamerasReasonIsInTheUsersLanguage();
};

// Each row gives the posts, the area to look at and the verdict expected there. Other areas may
// change through the same posts, but the row does not check them.
void tst_StationHealth::areaVerdicts_data()
{
    QTest::addColumn<Steps>("steps");
    // Area and state travel as plain ints, so these enums need no meta-type of their own for the
    // table; the test casts the area back.
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    auto row = [](const char* name, Steps steps, Area area, State state, const char* text) {
        // The values must be streamed in the order and with the types of the columns added above.
        QTest::newRow(name) << steps << int(area) << int(state) << QString::fromUtf8(text);
    };
    const auto Mapped = PortMapping::Status::Mapped;
    const auto Unmapped = PortMapping::Status::Unmapped;

    row("settings writable",
        post(NOTIF_SETTINGS_STAT, map({ { "file", "/s/Z.conf" }, { "writable", true } })), Area::Settings,
        State::Ok, "/s/Z.conf is readable and writable");
    row("settings read-only",
        post(NOTIF_SETTINGS_STAT, map({ { "file", "/s/Z.conf" }, { "writable", false } })), Area::Settings,
        State::Fail, "/s/Z.conf cannot be written: check its permissions and the disk");
    // Here the file is writable, yet the verdict is a warning: a file that was set aside outranks
    // the plain readable and writable result.
    row("settings set aside",
        post(NOTIF_SETTINGS_STAT,
            map({ { "file", "/s/Z.conf" }, { "writable", true }, { "setAside", "/s/Z.conf.broken-1" },
                { "setAsideReason", "it cannot be parsed" } })),
        Area::Settings, State::Warn,
        "/s/Z.conf could not be used and was moved to /s/Z.conf.broken-1 (it cannot be parsed); the station "
        "started on the defaults");
    // The problem goes into the brackets and the 30 seconds into the closing clause. The read-only
    // row above posts neither and gets the sentence without both.
    row("settings disk full, tried again",
        post(NOTIF_SETTINGS_STAT,
            map({ { "file", "/s/Z.conf" }, { "writable", false }, { "problem", "No space left on device" },
                { "retrySeconds", 30 } })),
        Area::Settings, State::Fail,
        "/s/Z.conf cannot be written (No space left on device): check its permissions and the disk; unsaved "
        "changes are tried again every 30 s");
    // In the three keyring rows the outcome string alone selects the verdict.
    row("keyring holds the password", post(NOTIF_KEYRING_STAT, map({ { "outcome", "done" } })), Area::Keyring,
        State::Ok, "the account password is in the keyring");
    row("keyring without password", post(NOTIF_KEYRING_STAT, map({ { "outcome", "notFound" } })),
        Area::Keyring, State::Fail, "no account password is saved: sign in again");
    row("keyring unreachable", post(NOTIF_KEYRING_STAT, map({ { "outcome", "unavailable" } })), Area::Keyring,
        State::Fail, "the keyring cannot be reached: start the desktop's keyring, or use --password-file");

    row("not verified", post(NOTIF_NOT_VERIFIED), Area::Service, State::Fail,
        "not signed in: sign in from the sign-in window or with --sign-in USER");
    row("verified, web host answers", then(post(NOTIF_VERIFIED), post(NOTIF_GOT_SERVERS)), Area::Service,
        State::Ok, "account verified; the web host answers");
    // The 12:30:00 is the reading of the fixed clock in areaVerdicts; the payload carries no time.
    row("verified, heartbeat taken",
        then(post(NOTIF_VERIFIED), post(NOTIF_HEARTBEAT_RESULT, map({ { "ok", true }, { "error", "" } }))),
        Area::Service, State::Ok, "account verified; last heartbeat at 12:30:00");
    // The latest heartbeat decides, so an earlier good one does not soften the failure.
    row("heartbeat failed after a good one",
        then(post(NOTIF_HEARTBEAT_RESULT, map({ { "ok", true } })),
            post(NOTIF_HEARTBEAT_RESULT, map({ { "ok", false }, { "error", "Connection refused" } }))),
        Area::Service, State::Fail,
        "the web host did not take the heartbeat of 12:30:00 (Connection refused)");
    // No answer at all is a failure of the service. Compare the later row where discovery is
    // refused: the same notification with answered set to true proves that the host is up, and the
    // service area turns ok.
    row("web host down",
        then(post(NOTIF_VERIFIED),
            post(NOTIF_SERVERS_FAILED, map({ { "error", "Host not found" }, { "answered", false } }))),
        Area::Service, State::Fail, "the web host does not answer (Host not found)");

    // Any answered request of the service clears a failure at once, not only the next heartbeat.
    const Steps heartbeatFailed = then(post(NOTIF_VERIFIED),
        post(NOTIF_HEARTBEAT_RESULT, map({ { "ok", false }, { "error", "Connection refused" } })));
    // Together with heartbeatFailed this gives the two ways the service can fail. Both are used
    // again in the reachability rows, where a failure makes an older check stale.
    const Steps webHostDown = then(post(NOTIF_VERIFIED),
        post(NOTIF_SERVERS_FAILED, map({ { "error", "Connection refused" }, { "answered", false } })));
    // The string in the payload tells which server answered and so which sentence appears: live
    // here, archive in the next row.
    row("heartbeat failed, then a live frame taken",
        then(heartbeatFailed, post(NOTIF_UPLOAD_ANSWERED, QStringLiteral("live"))), Area::Service, State::Ok,
        "account verified; the live-image server took a frame at 12:30:00");
    row("heartbeat failed, then an archive frame taken",
        then(heartbeatFailed, post(NOTIF_UPLOAD_ANSWERED, QStringLiteral("archive"))), Area::Service,
        State::Ok, "account verified; the archive server took a frame at 12:30:00");
    // Once discovery answers, the sentence speaks of the web host and no longer of the heartbeat
    // that failed before.
    row("heartbeat failed, then discovery answered", then(heartbeatFailed, post(NOTIF_GOT_SERVERS)),
        Area::Service, State::Ok, "account verified; the web host answers");
    row("heartbeat failed, then discovery refused",
        then(heartbeatFailed,
            post(NOTIF_SERVERS_FAILED, map({ { "error", "refused" }, { "answered", true } }))),
        Area::Service, State::Ok, "account verified; the web host answers");
    row("web host down, then a live frame taken",
        then(webHostDown, post(NOTIF_UPLOAD_ANSWERED, QStringLiteral("live"))), Area::Service, State::Ok,
        "account verified; the live-image server took a frame at 12:30:00");
    row("web host down, then a heartbeat taken",
        then(webHostDown, post(NOTIF_HEARTBEAT_RESULT, map({ { "ok", true } }))), Area::Service, State::Ok,
        "account verified; last heartbeat at 12:30:00");
    // An uploaded frame changes the sentence only when there is a failure to clear. Otherwise the
    // text would switch between heartbeat and frame while nothing is wrong, and each new text
    // could count as a change.
    row("a live frame taken changes nothing while all is well",
        then(then(post(NOTIF_VERIFIED), post(NOTIF_HEARTBEAT_RESULT, map({ { "ok", true } }))),
            post(NOTIF_UPLOAD_ANSWERED, QStringLiteral("live"))),
        Area::Service, State::Ok, "account verified; last heartbeat at 12:30:00");

    // The same notification also feeds the service area, as in the rows above; here only the
    // servers area is read.
    row("servers received", post(NOTIF_GOT_SERVERS), Area::Servers, State::Ok, "server details received");
    // A refusal is an answer, so it fails this area while leaving the service area able to report
    // that the web host answers.
    row("servers refused",
        post(NOTIF_SERVERS_FAILED,
            map({ { "error", "the service refused this station's id" }, { "answered", true } })),
        Area::Servers, State::Fail,
        "no server details from the web host (the service refused this station's id)");

    row("xmpp signed in", post(NOTIF_XMPP_STAT, true), Area::Xmpp, State::Ok,
        "signed in; the service's commands arrive");
    // A sign-out with no error before it is only a warning.
    row("xmpp signed out", then(post(NOTIF_XMPP_STAT, true), post(NOTIF_XMPP_STAT, false)), Area::Xmpp,
        State::Warn, "signed out");
    // The sign-out that follows an error must not replace the error with the milder "signed out",
    // or the cause would be lost.
    row("xmpp cannot connect",
        then(xmppError("cannot connect to 127.0.0.1:5222 (connection refused)", 0),
            post(NOTIF_XMPP_STAT, false)),
        Area::Xmpp, State::Fail, "cannot connect to 127.0.0.1:5222 (connection refused)");
    row("xmpp lost, retrying", xmppError("lost the connection to h:5222 (remote host closed)", 10),
        Area::Xmpp, State::Fail, "lost the connection to h:5222 (remote host closed); retrying every 10 s");
    // The reason certificateTime adds the hint about the computer's clock. The next row has the
    // reason certificate and gets the same form without the hint.
    row("xmpp certificate not valid yet",
        xmppError("the certificate of the server at h failed verification (the certificate is not yet valid)",
            20, "certificateTime", true),
        Area::Xmpp, State::Fail,
        "the certificate of the server at h failed verification (the certificate is not yet valid); the "
        "computer's clock may be wrong; trying again in 20 s");
    row("xmpp certificate untrusted",
        xmppError(
            "the certificate of the server at h failed verification (the issuer certificate of a locally "
            "looked up certificate could not be found)",
            10, "certificate", true),
        Area::Xmpp, State::Fail,
        "the certificate of the server at h failed verification (the issuer certificate of a locally looked "
        "up certificate could not be found); trying again in 10 s");
    row("xmpp password refused",
        then(xmppError("the server at h refused the account's user name or password", 0, "password"),
            post(NOTIF_XMPP_STAT, false)),
        Area::Xmpp, State::Fail, "the server at h refused the account's user name or password");
    // Once the conflict is known, neither the sign-out nor the closing connection's own error may
    // hide it. The sentence is built from the reason and the time, not from the error text, and
    // shows the time without seconds.
    row("xmpp address taken by another client",
        then(post(NOTIF_XMPP_STAT, true),
            then(xmppError("another client signed in with this camera's address", 0, "conflict"),
                then(post(NOTIF_XMPP_STAT, false),
                    xmppError("lost the connection to h:5222 (the tls/ssl connection has been closed)", 0,
                        "conflict")))),
        Area::Xmpp, State::Fail,
        "another client signed in with this camera's address at 12:30; this station stays signed out until "
        "you choose Sign in again or restart it");
    // A successful sign-in clears the error and its retry clause.
    row("xmpp back after an error", then(xmppError("x", 10), post(NOTIF_XMPP_STAT, true)), Area::Xmpp,
        State::Ok, "signed in; the service's commands arrive");

    row("camera live",
        then(camera(CameraStatus::State::Opening, "Test Pattern"),
            camera(CameraStatus::State::Live, "Test Pattern")),
        Area::Camera, State::Ok, "Test Pattern is delivering frames");
    // The fourth argument is the route; pipewire and v4l2 are turned into their display names at
    // the end of the sentence.
    row("camera live through PipeWire", camera(CameraStatus::State::Live, "Cam", "", "pipewire"),
        Area::Camera, State::Ok, "Cam is delivering frames through PipeWire");
    row("camera live through V4L2", camera(CameraStatus::State::Live, "Cam", "", "v4l2"), Area::Camera,
        State::Ok, "Cam is delivering frames through V4L2");
    row("the built-in pattern names no way",
        camera(CameraStatus::State::Live, "Test Pattern", "", "built-in"), Area::Camera, State::Ok,
        "Test Pattern is delivering frames");
    // An open camera without a first frame is unknown, neither ok nor failed, since nothing has
    // been proved yet.
    row("camera opening", camera(CameraStatus::State::Opening, "Cam"), Area::Camera, State::Unknown,
        "Cam is open; waiting for its first frame");
    row("camera unavailable", camera(CameraStatus::State::Unavailable, "Cam", "not connected"), Area::Camera,
        State::Fail, "Cam is unavailable (not connected)");
    row("no camera chosen", camera(CameraStatus::State::Closed, ""), Area::Camera, State::Fail,
        "no camera is chosen: choose one in the preferences");
    // The unplugged device carries the name Cam, the same as the live camera. In the next row the
    // device is Other, and the verdict stays ok.
    row("camera unplugged",
        then(camera(CameraStatus::State::Live, "Cam"),
            post(CAPTURE_DEVICE_DISCONNECTED, QVariant::fromValue(DeviceMoniker { "video", "s1", "Cam" }))),
        Area::Camera, State::Fail, "Cam is unavailable (the camera was disconnected)");
    row("another camera unplugged",
        then(camera(CameraStatus::State::Live, "Cam"),
            post(CAPTURE_DEVICE_DISCONNECTED, QVariant::fromValue(DeviceMoniker { "video", "s2", "Other" }))),
        Area::Camera, State::Ok, "Cam is delivering frames");

    row("local server listening", post(NOTIF_LOCAL_SERVER_STAT, map({ { "port", 8080 }, { "error", "" } })),
        Area::LocalServer, State::Ok, "listening on port 8080");
    row("local server port taken",
        post(NOTIF_LOCAL_SERVER_STAT,
            map({ { "port", 8080 }, { "error", "The bound address is already in use" } })),
        Area::LocalServer, State::Fail,
        "cannot listen on port 8080 (The bound address is already in use): choose another port in Direct "
        "Access");

    row("router looking", post(PORT_MAPPER_DID_START_WORK), Area::Router, State::Unknown,
        "looking for the router");
    // The local and external ports differ on purpose, so a sentence that swapped 8080 and 8081
    // would not pass.
    row("router mapped", mapping(Mapped, 8080, 8081, "203.0.113.5"), Area::Router, State::Ok,
        "port 8080 forwarded as external port 8081 at 203.0.113.5");
    row("no router", mapping(Unmapped, 8080, 0, ""), Area::Router, State::Warn,
        "port 8080 is not forwarded: no router answered UPnP or NAT-PMP; forward it by hand or turn on UPnP "
        "in the "
        "router");
    // An unmapped port together with a router address means the router was found but did not grant
    // the forward.
    row("router refused", mapping(Unmapped, 8080, 0, "203.0.113.5"), Area::Router, State::Warn,
        "port 8080 is not forwarded: the router at 203.0.113.5 refused the forward; forward it by hand");
    row("carrier-grade NAT", mapping(Mapped, 8080, 8080, "100.64.3.7"), Area::Router, State::Warn,
        "the router's own Internet address 100.64.3.7 is shared by the provider (carrier-grade NAT); viewers "
        "on the "
        "Internet cannot reach this computer directly");
    row("shared range top", mapping(Unmapped, 8080, 0, "100.127.255.254"), Area::Router, State::Warn,
        "the router's own Internet address 100.127.255.254 is shared by the provider (carrier-grade NAT); "
        "viewers on "
        "the Internet cannot reach this computer directly");
    // The second number 128 is one past the end of the range, so this address counts as public.
    row("just above the shared range", mapping(Mapped, 8080, 8080, "100.128.0.1"), Area::Router, State::Ok,
        "port 8080 forwarded as external port 8080 at 100.128.0.1");
    // These lie in the three private IPv4 ranges: 10.x, 172.16 to 172.31 and 192.168.x. The two
    // 172 addresses test both ends of the middle range.
    for (const char* address : { "10.1.2.3", "172.16.0.1", "172.31.255.1", "192.168.1.1" }) {
        const QString text
            = QStringLiteral("the router's own Internet address %1 is a private address, so a second "
                             "router stands in front of it; viewers on the Internet cannot reach this "
                             "computer directly")
                  .arg(QLatin1String(address));
        // Added directly instead of through row, which takes its text as a char pointer, while
        // this text is a QString built for each address.
        QTest::newRow(address) << mapping(Mapped, 8080, 8080, QString::fromLatin1(address))
                               << int(Area::Router) << int(State::Warn) << text;
    }
    // One step above 172.31, so a rule that took all of 172.x for private would fail here.
    row("172.32 is public", mapping(Mapped, 8080, 8080, "172.32.0.1"), Area::Router, State::Ok,
        "port 8080 forwarded as external port 8080 at 172.32.0.1");

    // The sentence names the external port 8081, remembered from the mapping posted first, because
    // that is the port reached from the Internet.
    row("reachable",
        then(mapping(Mapped, 8080, 8081, "203.0.113.5"), post(NOTIF_REMOTE_CHECK, REMOTE_CHECK_ON)),
        Area::Reachability, State::Ok, "the service reached port 8081 from the Internet");
    row("unreachable",
        then(mapping(Mapped, 8080, 8081, "203.0.113.5"), post(NOTIF_REMOTE_CHECK, REMOTE_CHECK_OFF)),
        Area::Reachability, State::Warn, "the service could not reach port 8081 from the Internet");
    // A verdict the service gave before it failed says nothing about now.
    row("reachable, then the heartbeat failed",
        then(then(mapping(Mapped, 8080, 8081, "203.0.113.5"), post(NOTIF_REMOTE_CHECK, REMOTE_CHECK_ON)),
            heartbeatFailed),
        Area::Reachability, State::Unknown,
        "the service reached port 8081 from the Internet at 12:30:00, before the service failed");
    row("unreachable, then the web host went down",
        then(then(mapping(Mapped, 8080, 8081, "203.0.113.5"), post(NOTIF_REMOTE_CHECK, REMOTE_CHECK_OFF)),
            webHostDown),
        Area::Reachability, State::Unknown,
        "the service could not reach port 8081 from the Internet at 12:30:00, before the service failed");
    // The clock is fixed, so check, failure and second check all have the same time. The order of
    // arrival must decide which is newer, not a comparison of times. With no mapping posted, the
    // sentence says "the local server" instead of a port.
    row("a check after the failure counts again",
        then(then(post(NOTIF_REMOTE_CHECK, REMOTE_CHECK_ON), heartbeatFailed),
            post(NOTIF_REMOTE_CHECK, REMOTE_CHECK_ON)),
        Area::Reachability, State::Ok, "the service reached the local server from the Internet");

    // The same rule as --diagnose: a station that does not map its port says so, whatever the mapper did.
    row("port mapping off by option",
        then(post(NOTIF_PORT_MAPPING_STAT, map({ { "off", "--no-port-mapping" } })),
            mapping(Unmapped, 8080, 0, "")),
        Area::Router, State::Warn, "not checked: port mapping is off (--no-port-mapping)");
    // The posts come in the opposite order to the row above: the notice that mapping is off wins
    // whether it arrives before or after the mapper's result.
    row("port mapping off in Direct Access",
        then(mapping(Unmapped, 8080, 0, ""),
            post(NOTIF_PORT_MAPPING_STAT, map({ { "off", "UPnP is off in Direct Access" } }))),
        Area::Router, State::Warn, "not checked: port mapping is off (UPnP is off in Direct Access)");
    // The off state is not final: a later post lifts it, and the mapper's result counts again.
    row("port mapping on again",
        then(post(NOTIF_PORT_MAPPING_STAT, map({ { "off", "UPnP is off in Direct Access" } })),
            then(post(NOTIF_PORT_MAPPING_STAT, map({ { "off", "" } })),
                mapping(Mapped, 8080, 8081, "203.0.113.5"))),
        Area::Router, State::Ok, "port 8080 forwarded as external port 8081 at 203.0.113.5");
}

void tst_StationHealth::areaVerdicts()
{
    QFETCH(Steps, steps);
    QFETCH(int, area);
    QFETCH(int, state);
    QFETCH(QString, text);
    // The bus is declared before the StationHealth, so it is destroyed after it.
    NotificationBus bus;
    // The clock always reads 12:30. The rows expect 12:30:00, which assumes a default locale with
    // 24-hour times, as C has; en_US would add PM.
    StationHealth health(bus, [] { return QDateTime(QDate(2024, 5, 1), QTime(12, 30)); });
    steps(bus);
    const StationHealth::Entry& entry = health.entry(static_cast<Area>(area));
    // The text is compared first because QCOMPARE leaves the test at the first mismatch, and a
    // wrong sentence tells more than a wrong state number.
    QCOMPARE(entry.text, text);
    QCOMPARE(int(entry.state), state);
}

// Only two areas get a post; the other eight must still appear, as unknown. The report keeps its
// own fixed order, state before area name, and ends each line with a line break, the last one too.
void tst_StationHealth::reportListsEveryAreaInOrder()
{
    NotificationBus bus;
    StationHealth health(bus);
    // This payload has no retry time and no reason, and the sentence is then the bare error.
    bus.post(QString::fromLatin1(NOTIF_XMPP_ERROR),
        map({ { "error", "cannot connect to 127.0.0.1:5222 (connection refused)" } }));
    // With no error key in the payload the port counts as listening.
    bus.post(QString::fromLatin1(NOTIF_LOCAL_SERVER_STAT), map({ { "port", 8080 } }));
    QCOMPARE(health.report(),
        QStringLiteral("unknown settings: not checked yet\n"
                       "unknown keyring: not checked yet\n"
                       "unknown service: not checked yet\n"
                       "unknown servers: not checked yet\n"
                       "fail xmpp: cannot connect to 127.0.0.1:5222 (connection refused)\n"
                       "unknown camera: not checked yet\n"
                       "ok local-server: listening on port 8080\n"
                       "unknown router: not checked yet\n"
                       "unknown reachability: not checked yet\n"
                       "unknown privacy: not checked yet\n"));
    // One failed area is enough, even beside an ok one and eight unknown ones.
    QVERIFY(health.anyFailed());
}

void tst_StationHealth::changeIsSignalledOnceWithItsTime()
{
    NotificationBus bus;
    QDateTime now(QDate(2024, 5, 1), QTime(8, 0));
    // The clock captures now by reference, so moving the variable forward moves the station's
    // time. The variable must outlive the StationHealth.
    StationHealth health(bus, [&now] { return now; });
    // The spy keeps signal arguments as QVariants, so the enum is registered before the spy is
    // made.
    qRegisterMetaType<StationHealth::Area>();
    QSignalSpy changes(&health, &StationHealth::changed);
    bus.post(QString::fromLatin1(NOTIF_XMPP_STAT), true);
    // The second post happens at 8:01, so the check for 8:00 below shows that a repeated verdict
    // does not refresh the time.
    now = now.addSecs(60);
    // The same verdict again is no change: the time stays that of the first.
    bus.post(QString::fromLatin1(NOTIF_XMPP_STAT), true);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().value<StationHealth::Area>(), Area::Xmpp);
    QCOMPARE(health.entry(Area::Xmpp).changed, QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
}

void tst_StationHealth::timesFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("withSeconds");
    QTest::addColumn<QString>("withoutSeconds");
    // For a moment on another day: May 3 is May 1, the test's base day, plus the two days added
    // for the end of the schedule. The time 14:05:09 lies in the afternoon so that 12-hour and
    // 24-hour forms differ.
    QTest::addColumn<QString>("otherDay");
    QTest::newRow("C") << "C"
                       << "14:05:09"
                       << "14:05"
                       << "3 May 2024 14:05";
    QTest::newRow("German") << "de_DE"
                            << "14:05:09"
                            << "14:05"
                            << "03.05.24 14:05";
    QTest::newRow("American English") << "en_US"
                                      << "2:05:09 PM"
                                      << "2:05 PM"
                                      << "5/3/24 2:05 PM";
}

// Forms four sentences from hand-made facts while the row's locale is the default, keeps them as
// strings, and compares them only after the old locale is back.
void tst_StationHealth::timesFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, withSeconds);
    QFETCH(QString, withoutSeconds);
    QFETCH(QString, otherDay);
    // A default-constructed QLocale is a copy of the current default, taken here before it is
    // replaced.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QDateTime at(QDate(2024, 5, 1), QTime(14, 5, 9));
    HealthRules::ServiceFacts service;
    service.verified = true;
    service.heartbeatOk = true;
    service.lastHeartbeat = at;
    const QString heartbeat = HealthRules::service(service).text;
    HealthRules::XmppFacts xmpp;
    // The conflict sentence is the one that shows its time without seconds.
    xmpp.reason = QStringLiteral("conflict");
    xmpp.at = at;
    const QString conflict = HealthRules::xmppError(xmpp).text;
    // The privacy row: the hour within a day of now, the date too further away.
    HealthRules::PrivacyFacts pause;
    pause.paused = true;
    pause.since = at;
    // One hour after the start is within a day, so the hour alone is expected.
    pause.now = at.addSecs(3600);
    const QString since = HealthRules::privacy(pause).text;
    HealthRules::PrivacyFacts schedule;
    schedule.paused = true;
    schedule.bySchedule = true;
    // Two days from now is beyond a day, so the sentence has to name the date as well.
    schedule.until = at.addDays(2);
    schedule.now = at;
    const QString until = HealthRules::privacy(schedule).text;
    // Restored before the first comparison: a failing QCOMPARE returns from the function and would
    // leave the changed locale to the tests that follow.
    QLocale::setDefault(before);
    QCOMPARE(heartbeat, QStringLiteral("account verified; last heartbeat at %1").arg(withSeconds));
    // Only the time is looked for, with the text on both sides of it. The closing semicolon
    // matters: "at 14:05:09; " would not match "at 14:05; ". On failure the whole sentence is
    // printed.
    QVERIFY2(conflict.contains(QStringLiteral(" at %1; ").arg(withoutSeconds)), qPrintable(conflict));
    QCOMPARE(since, QStringLiteral("paused since %1").arg(withoutSeconds));
    QCOMPARE(until, QStringLiteral("paused by the schedule until %1").arg(otherDay));
}

void tst_StationHealth::theCamerasReasonIsInTheUsersLanguage_data()
{
    // Literals streamed into a QString column are decoded as UTF-8, which the umlauts and curly
    // quotes below rely on.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("german");
    // As the capture layer logs them; what the camera itself said stays as it came.
    QTest::newRow("stalled") << "no frames for 7 s"
                             << "Cam ist nicht verfügbar (seit 7 s keine Bilder)";
    // The number must be carried from the logged English into the translation, here 10, as with 7
    // above and 5 below.
    QTest::newRow("never delivered") << "no first frame within 10 s"
                                     << "Cam ist nicht verfügbar (kein erstes Bild innerhalb von 10 s)";
    QTest::newRow("quiet after waking")
        << "no frame within 5 s of the machine waking"
        << "Cam ist nicht verfügbar (kein Bild innerhalb von 5 s nach dem Aufwachen des Rechners)";
    QTest::newRow("stream ended") << "the camera ended its stream"
                                  << "Cam ist nicht verfügbar (die Kamera hat ihren Bildstrom beendet)";
    // The camera's name contains %2, which looks like a placeholder of QString::arg. It must come
    // through unchanged and not be filled by a later substitution.
    QTest::newRow("not connected")
        << "The camera “Cam %2” is not connected."
        << "Cam ist nicht verfügbar (Die Kamera „Cam %2“ ist nicht angeschlossen.)";
    // Two translations in one: the outer sentence and the cause after the colon are both known
    // texts, and the camera's name between them is kept.
    QTest::newRow("could not open, said why")
        << "The camera “Cam” could not be opened: the camera did not start"
        << "Cam ist nicht verfügbar (Die Kamera „Cam“ konnte nicht geöffnet werden: die Kamera ist nicht "
           "angelaufen)";
    QTest::newRow("the driver's own words") << "Device '/dev/video0' is busy"
                                            << "Cam ist nicht verfügbar (Device '/dev/video0' is busy)";
}

// Posts the same status twice, first to a station without a translation and then to a new one with
// German installed.
void tst_StationHealth::theCamerasReasonIsInTheUsersLanguage()
{
    QFETCH(QString, reason);
    QFETCH(QString, german);
    const auto unavailable = [&reason](NotificationBus& bus) {
        bus.post(QString::fromLatin1(CAMERA_STATE_DID_CHANGE),
            QVariant::fromValue(
                CameraStatus { CameraStatus::State::Unavailable, QStringLiteral("Cam"), reason, {} }));
    };
    NotificationBus bus;
    StationHealth health(bus);
    // In English it reads as it is logged.
    unavailable(bus);
    QCOMPARE(health.entry(Area::Camera).text, QStringLiteral("Cam is unavailable (%1)").arg(reason));
    // Fails here if the German translation cannot be installed. It has to be in place before the
    // second post, because that post is meant to give the German sentence.
    QVERIFY(Translations::install(QLocale(QStringLiteral("de_DE"))));
    // A new bus and station start with no camera verdict, so the English one from above cannot be
    // mistaken for the result.
    NotificationBus germanBus;
    StationHealth germanHealth(germanBus);
    unavailable(germanBus);
    // Copied into a string so that it can be compared after the translations are gone.
    const QString shown = germanHealth.entry(Area::Camera).text;
    // Removed before the comparison, which may leave the function early, so that later code sees
    // English again.
    Translations::removeAll();
    QCOMPARE(shown, german);
}

// Supplies main with a QCoreApplication, so the tests need no display. The moc output is included
// afterwards because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_StationHealth)
#include "tst_StationHealth.moc"
