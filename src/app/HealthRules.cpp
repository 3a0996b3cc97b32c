/*
 * Turns the facts known about each health area into a state and one translated line of text. Where
 * several cases compete, early returns rank them: the first test that holds decides, and later
 * ones rely on what was already ruled out, so reordering them changes verdicts. File-local helpers
 * supply the shared parts, such as times in the user's locale and the verdict on a router behind a
 * second NAT. Nothing is kept between calls, and facts not known yet give State::Unknown, in some
 * cases with an empty text.
 */
#include "app/HealthRules.h"

#include "platform/capture/CaptureDevices.h"
#include <QCoreApplication>

#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>

namespace HealthRules {
namespace {
    // RouterFacts carries the mapping status as a plain int, so these two numbers must stay equal
    // to those of PortMapping::Status. A status that is neither is taken by router() as a request
    // still under way.
    constexpr int mappingUnmapped = 0;
    constexpr int mappingMapped = 2;

    // The locale's time of day, with its seconds ("19:42:05", "7:42:05 PM"):
    // its long format without the time zone.
    QString timeFormat(bool seconds)
    {
        QString format = QLocale().timeFormat(QLocale::LongFormat);
        // Only a "t" standing alone is the time zone. A space replaces it so that its neighbours
        // stay apart, and trimmed() drops the space left at an end: "h:mm:ss AP t" becomes
        // "h:mm:ss AP".
        format.replace(QRegularExpression(QStringLiteral("(^|\\s)t(\\s|$)")), QStringLiteral(" "));
        // Takes the separator away with the seconds, so "HH:mm:ss" becomes "HH:mm". The class
        // leaves out H, h, m and s so that a neighbouring field does not lose a letter.
        if (!seconds)
            format.remove(QRegularExpression(QStringLiteral("[^Hhms]?s+")));
        return format.trimmed();
    }

    // Prints the time of day as the QDateTime holds it, without converting it to local time;
    // clockTime() converts before it calls this.
    QString clock(const QDateTime& time, bool seconds = true)
    {
        return QLocale().toString(time.time(), timeFormat(seconds));
    }

    // Gives a verdict only for shared and private addresses. A public address gives nothing, and
    // neither does an empty or unparsable one, so router() goes on to the mapping status.
    std::optional<Verdict> secondNat(const QString& address)
    {
        const AddressKind kind = addressKind(address);
        if (kind == AddressKind::Shared)
            return Verdict { State::Warn,
                QCoreApplication::translate("HealthRules",
                    "the router's own Internet address %1 is shared by the provider (carrier-grade NAT); "
                    "viewers on the Internet cannot reach this computer directly")
                    .arg(address) };
        if (kind == AddressKind::Private)
            return Verdict { State::Warn,
                QCoreApplication::translate("HealthRules",
                    "the router's own Internet address %1 is a private address, so a second router stands "
                    "in front of it; viewers on the Internet cannot reach this computer directly")
                    .arg(address) };
        return std::nullopt;
    }
} // namespace

AddressKind addressKind(const QString& address)
{
    QHostAddress host;
    // IPv6 addresses end here as Invalid too, since the tests below need a 32-bit value.
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return AddressKind::Invalid;
    const quint32 value = host.toIPv4Address();
    // Compares the leading `bits` bits, which must be 1 to 32 because a shift by 32 is undefined.
    // With 10 bits, 0x64480101 and the network 0x64400000 both shift right by 22 to 0x191 and
    // match, while 0x64800000 gives 0x192 and does not.
    auto within
        = [value](quint32 network, int bits) { return (value >> (32 - bits)) == (network >> (32 - bits)); };
    if (within(0x64400000u, 10))
        return AddressKind::Shared;
    if (within(0x0A000000u, 8) || within(0xAC100000u, 12) || within(0xC0A80000u, 16))
        return AddressKind::Private;
    return AddressKind::Public;
}

// Known failures come before any good news, so a refused heartbeat outweighs an answered upload.
// Comparing an optional with false holds only when it has a value and that value is false; a fact
// not known yet passes these three tests.
Verdict service(const ServiceFacts& facts)
{
    if (facts.verified == false)
        return { State::Fail,
            QCoreApplication::translate(
                "HealthRules", "not signed in: sign in from the sign-in window or with --sign-in USER") };
    if (facts.heartbeatOk == false)
        return { State::Fail,
            QCoreApplication::translate("HealthRules", "the web host did not take the heartbeat of %1 (%2)")
                .arg(clock(facts.lastHeartbeat), facts.heartbeatError) };
    if (facts.webHostAnswers == false)
        return { State::Fail,
            QCoreApplication::translate("HealthRules", "the web host does not answer (%1)")
                .arg(facts.webHostError) };
    // Tests whether the fact is known, not its value: false has already returned above. Past this
    // line the account is verified, and what remains only picks the strongest evidence to show,
    // from heartbeat to upload to web host.
    if (!facts.verified)
        return {};
    if (facts.heartbeatOk == true)
        return { State::Ok,
            QCoreApplication::translate("HealthRules", "account verified; last heartbeat at %1")
                .arg(clock(facts.lastHeartbeat)) };
    if (!facts.uploadAnswered.isEmpty())
        return { State::Ok,
            QCoreApplication::translate("HealthRules", "account verified; the %1 server took a frame at %2")
                .arg(facts.uploadAnswered == QLatin1String("live")
                        ? QCoreApplication::translate("HealthRules", "live-image")
                        : facts.uploadAnswered,
                    clock(facts.uploadAnsweredAt)) };
    if (facts.webHostAnswers == true)
        return { State::Ok,
            QCoreApplication::translate("HealthRules", "account verified; the web host answers") };
    return { State::Ok, QCoreApplication::translate("HealthRules", "account verified") };
}

Verdict mappingOff(const QString& why)
{
    return { State::Warn,
        QCoreApplication::translate("HealthRules", "not checked: port mapping is off (%1)").arg(why) };
}

Verdict router(const RouterFacts& facts)
{
    if (!facts.mappingOff.isEmpty())
        return mappingOff(facts.mappingOff);
    // A second NAT makes direct access impossible however the mapping went.
    if (facts.externalAddress) {
        // An address that is present but empty is classed Invalid, gives no verdict here and is
        // dealt with below.
        if (auto verdict = secondNat(*facts.externalAddress))
            return *verdict;
    }
    // With no mapping status yet, a mapper at work gives a text; otherwise the verdict is Unknown
    // with no text.
    if (!facts.mappingStatus)
        return facts.working
            ? Verdict { State::Unknown, QCoreApplication::translate("HealthRules", "looking for the router") }
            : Verdict {};
    // Starts with its own space because the texts below join it directly to the word before, as in
    // "external port %2%3"; without an address the sentence closes up with no gap.
    const QString at = facts.externalAddress && !facts.externalAddress->isEmpty()
        ? QCoreApplication::translate("HealthRules", " at %1").arg(*facts.externalAddress)
        : QString();
    if (*facts.mappingStatus == mappingMapped)
        return { State::Ok,
            QCoreApplication::translate("HealthRules", "port %1 forwarded as external port %2%3")
                .arg(facts.localPort)
                .arg(facts.externalPort)
                .arg(at) };
    // An empty `at` means that no router address was found, which is read as no router answering.
    // The next case has an address, so a router exists and the forward itself was refused.
    if (*facts.mappingStatus == mappingUnmapped && at.isEmpty())
        return { State::Warn,
            QCoreApplication::translate("HealthRules",
                "port %1 is not forwarded: no router answered UPnP or NAT-PMP; forward it by hand or "
                "turn on UPnP in the router")
                .arg(facts.localPort) };
    if (*facts.mappingStatus == mappingUnmapped)
        return { State::Warn,
            QCoreApplication::translate("HealthRules",
                "port %1 is not forwarded: the router%2 refused the forward; forward it by hand")
                .arg(facts.localPort)
                .arg(at) };
    return { State::Unknown,
        QCoreApplication::translate("HealthRules", "asking the router to forward port %1")
            .arg(facts.localPort) };
}

// Two facts make four cases: writable or not, and with or without a file set aside. A file that
// cannot be written is a Fail in either case; one set aside is only a Warn when the settings can
// be written.
Verdict settings(const SettingsFacts& facts)
{
    if (facts.writable && facts.setAside.isEmpty())
        return { State::Ok,
            QCoreApplication::translate("HealthRules", "%1 is readable and writable").arg(facts.file) };
    const QString movedTo = facts.setAsideReason.isEmpty()
        ? facts.setAside
        : QStringLiteral("%1 (%2)").arg(facts.setAside, facts.setAsideReason);
    if (facts.writable)
        return { State::Warn,
            QCoreApplication::translate("HealthRules",
                "%1 could not be used and was moved to %2; the station started on the defaults")
                .arg(facts.file, movedTo) };
    QString text = facts.problem.isEmpty()
        ? QCoreApplication::translate(
            "HealthRules", "%1 cannot be written: check its permissions and the disk")
              .arg(facts.file)
        : QCoreApplication::translate(
            "HealthRules", "%1 cannot be written (%2): check its permissions and the disk")
              .arg(facts.file, facts.problem);
    // The additions are appended in turn, so one line can name the problem, the retry interval and
    // the moved file together.
    if (facts.retrySeconds > 0)
        text += QCoreApplication::translate("HealthRules", "; unsaved changes are tried again every %1 s")
                    .arg(facts.retrySeconds);
    if (!facts.setAside.isEmpty())
        text += QCoreApplication::translate("HealthRules", "; an unusable file was moved to %1").arg(movedTo);
    return { State::Fail, text };
}

// The words are those posted by HealthProbes. A word that matches none of the tests, "unavailable"
// among them, gets the last verdict, so a new outcome needs its own test here.
Verdict keyring(const QString& outcome)
{
    if (outcome == QLatin1String("done"))
        return { State::Ok,
            QCoreApplication::translate("HealthRules", "the account password is in the keyring") };
    if (outcome == QLatin1String("file"))
        return { State::Ok,
            QCoreApplication::translate("HealthRules", "the account password comes from a password file") };
    if (outcome == QLatin1String("notFound"))
        return { State::Fail,
            QCoreApplication::translate("HealthRules", "no account password is saved: sign in again") };
    return { State::Fail,
        QCoreApplication::translate("HealthRules",
            "the keyring cannot be reached: start the desktop's keyring, or use --password-file") };
}

Verdict serversFailed(const QString& error)
{
    return { State::Fail,
        QCoreApplication::translate("HealthRules", "no server details from the web host (%1)").arg(error) };
}

Verdict xmppError(const XmppFacts& facts)
{
    // The station takes the address back from the other client only when told to.
    if (facts.reason == QLatin1String("conflict"))
        return { State::Fail,
            QCoreApplication::translate("HealthRules",
                "another client signed in with this camera's address at %1; this station "
                "stays signed out until you choose Sign in again or restart it")
                .arg(clock(facts.at, false)) };
    QString text = facts.error;
    if (facts.reason == QLatin1String("certificateTime"))
        text += QCoreApplication::translate("HealthRules", "; the computer's clock may be wrong");
    // Only while retries are planned does the row say so.
    if (facts.retrySeconds > 0 && facts.backingOff)
        text += QCoreApplication::translate("HealthRules", "; trying again in %1 s").arg(facts.retrySeconds);
    else if (facts.retrySeconds > 0)
        text += QCoreApplication::translate("HealthRules", "; retrying every %1 s").arg(facts.retrySeconds);
    return { State::Fail, text };
}

namespace {
    // " through PipeWire", " through V4L2", or nothing for the built-in pattern.
    QString deliveringThrough(const QString& which, const QString& route)
    {
        if (route == QLatin1String(CaptureDevices::pipeWireRoute))
            return QCoreApplication::translate("HealthRules", "%1 is delivering frames through PipeWire")
                .arg(which);
        if (route == QLatin1String(CaptureDevices::v4l2Route))
            return QCoreApplication::translate("HealthRules", "%1 is delivering frames through V4L2")
                .arg(which);
        // A route with no sentence of its own is shown by its raw name, while an empty or built-in
        // route is left out.
        if (!route.isEmpty() && route != QLatin1String(CaptureDevices::builtInRoute))
            return QCoreApplication::translate("HealthRules", "%1 is delivering frames through %2")
                .arg(which, route);
        return QCoreApplication::translate("HealthRules", "%1 is delivering frames").arg(which);
    }
} // namespace

// Only "live", "closed" and "opening" are matched; any other state is reported as unavailable with
// the given reason. The reason is used in that case alone.
Verdict camera(const QString& state, const QString& name, const QString& reason, const QString& route)
{
    const QString which = name.isEmpty() ? QCoreApplication::translate("HealthRules", "the camera") : name;
    if (state == QLatin1String("live"))
        return { State::Ok, deliveringThrough(which, route) };
    if (state == QLatin1String("closed"))
        return { State::Fail,
            QCoreApplication::translate(
                "HealthRules", "no camera is chosen: choose one in the preferences") };
    if (state == QLatin1String("opening"))
        return {
            State::Unknown,
            QCoreApplication::translate("HealthRules", "%1 is open; waiting for its first frame").arg(which)
        };
    return { State::Fail,
        QCoreApplication::translate("HealthRules", "%1 is unavailable (%2)").arg(which, reason) };
}

Verdict localServer(int port, const QString& error)
{
    // The empty error text is the sign of success, so a failure passed without a text would read
    // as listening.
    if (error.isEmpty())
        return { State::Ok, QCoreApplication::translate("HealthRules", "listening on port %1").arg(port) };
    return { State::Fail,
        QCoreApplication::translate(
            "HealthRules", "cannot listen on port %1 (%2): choose another port in Direct Access")
            .arg(port)
            .arg(error) };
}

Verdict reachability(const ReachabilityFacts& facts)
{
    // Port 0 means unknown, so the sentence then speaks of the local server.
    const QString which = facts.port > 0
        ? QCoreApplication::translate("HealthRules", "port %1").arg(facts.port)
        : QCoreApplication::translate("HealthRules", "the local server");
    const QString verdict = facts.reachable
        ? QCoreApplication::translate("HealthRules", "the service reached %1 from the Internet").arg(which)
        : QCoreApplication::translate("HealthRules", "the service could not reach %1 from the Internet")
              .arg(which);
    // An old verdict becomes Unknown whether it was good or bad, and its sentence is kept inside
    // the new one with the time of the check.
    if (facts.staleAfterFailure)
        return { State::Unknown,
            QCoreApplication::translate("HealthRules", "%1 at %2, before the service failed")
                .arg(verdict, clock(facts.checkedAt)) };
    // An unreachable port is a Warn and not a Fail, and statusOfReport() counts only "fail" lines
    // towards exit status 1.
    return { facts.reachable ? State::Ok : State::Warn, verdict };
}
} // namespace HealthRules

namespace {
// The locale's hour and minute; further than a day from now its date too.
QString clockTime(const QDateTime& time, const QDateTime& now)
{
    const QDateTime local = time.toLocalTime();
    // The limit is 20 hours (72000 s) in either direction, since `since` lies behind and `until`
    // ahead. Seen at 18:00, 09:00 the same day is 9 hours off and shows the time alone; 21:00 the
    // day before is 21 hours off and gets its date.
    if (qAbs(local.secsTo(now)) < 20 * 3600)
        return HealthRules::clock(local, false);
    const QLocale locale;
    return locale.toString(
        local, locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + HealthRules::timeFormat(false));
}
} // namespace

HealthRules::Verdict HealthRules::privacy(const PrivacyFacts& facts)
{
    if (!facts.paused)
        return { State::Ok, QCoreApplication::translate("HealthRules", "not paused") };
    // A pause by hand is described by its start and a scheduled one by its end, so `since` matters
    // only here and `until` only below.
    if (!facts.bySchedule)
        return { State::Warn,
            QCoreApplication::translate("HealthRules", "paused since %1")
                .arg(clockTime(facts.since, facts.now)) };
    // Must come before the last return, which would otherwise format an invalid time.
    if (!facts.until.isValid())
        return { State::Warn,
            QCoreApplication::translate(
                "HealthRules", "paused by the schedule, which has no broadcast time") };
    return { State::Warn,
        QCoreApplication::translate("HealthRules", "paused by the schedule until %1")
            .arg(clockTime(facts.until, facts.now)) };
}
