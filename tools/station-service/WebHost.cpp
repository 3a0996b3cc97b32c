/*
 * Answers five fixed paths itself and leaves the rest to the page. Four of the handlers build a
 * response that handle sends at once; the reachability test keeps the responder and answers later
 * from a timer or a network callback. Heartbeats write into the station registry and the test
 * reads the station's port back from it, so a probe needs a recorded heartbeat that names a port.
 * No sign-in is remembered here: each handler looks up the account again from what the request
 * carries.
 */
#include "WebHost.h"

#include "AccountStore.h"
#include "StationClient.h"
#include "StationPage.h"
#include "StationRegistry.h"

#include "platform/Log.h"

#include "XmppService.h"

#include <QRegularExpression>
#include <QTimer>

namespace {
HttpServerResponse plain(int status, const QString& text)
{
    return HttpServerResponse::text(status, text.toUtf8());
}

// The host the station used to reach us, so the addresses handed out work
// from wherever it stands; without a Host header, the service's own name.
QString requestHost(const HttpServerRequest& request, const QString& fallback)
{
    const QString host = QString::fromLatin1(request.header("Host").value_or(QByteArray())).trimmed();
    // An IPv6 literal has colons of its own, so it is cut at the bracket and not at the first
    // colon: "[::1]:8080" gives "[::1]". Without a closing bracket the fallback is used.
    if (host.startsWith(QLatin1Char('['))) {
        const int close = host.indexOf(QLatin1Char(']'));
        return close > 0 ? host.left(close + 1) : fallback;
    }
    // "camera.local:8080" gives "camera.local". A missing header gives an empty name, which the
    // pattern below refuses, so it ends in the fallback too.
    const QString name = host.section(QLatin1Char(':'), 0, 0);
    // getServers writes the host into a reply made of bare lines, so a name with a space, a line
    // break or other odd characters must not get through.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9.-]{1,253}$"));
    return safe.match(name).hasMatch() ? name : fallback;
}
} // namespace

WebHost::WebHost(ServiceContext& serviceContext, StationPage& stationPage, QObject* parent)
    : QObject(parent)
    , context(serviceContext)
    , page(stationPage)
{
}

// Paths are compared whole and with case: "/login.php/" goes to the page. Only registration looks
// at the method; the other four read the query whatever the method is.
void WebHost::handle(const HttpServerRequest& request, const HttpResponder& responder)
{
    const QByteArray path = request.path();
    const Fields query = QueryFields::parse(request.query(), false);
    if (path == "/login.php")
        responder.send(login(query));
    else if (path == "/register.php")
        responder.send(registration(request));
    else if (path == "/getServers.php")
        responder.send(getServers(request, query));
    else if (path == "/hb.php")
        responder.send(heartbeat(request, query));
    else if (path == "/testconn.php")
        testConnection(request, query, responder);
    else
        page.handle(request, responder);
}

// The reply hands out what the station sends back later: heartbeat expects the user id as "id" and
// the camera id as "camID", while getServers and testConnection expect the camera id as "id".
HttpServerResponse WebHost::login(const Fields& query) const
{
    const auto user = QueryFields::find(query, QStringLiteral("user"));
    const auto password = QueryFields::find(query, QStringLiteral("pass"));
    if (!user || !password) {
        Log::warning(QStringLiteral("WebHost: login: a sign-in without user or pass"));
        return plain(400, QStringLiteral("FAILED;The sign-in needs a username and a password."));
    }
    // A null account stands for an unknown user as well as a wrong password, and both get the same
    // answer.
    const Account* account = context.accounts.signIn(*user, *password);
    if (!account) {
        Log::warning(QStringLiteral("WebHost: login: refused sign-in of %1").arg(*user));
        return plain(403, QStringLiteral("FAILED;The username or the password is wrong."));
    }
    Log::info(QStringLiteral("WebHost: login: %1 signed in").arg(account->user));
    // One arg call with three values fills all the places in a single pass, so a "%3" inside a
    // folder name stays as it is. Chained calls would replace it.
    return plain(200, QStringLiteral("OK;%1;%2;%3").arg(account->userId, account->folder, account->cameraId));
}

HttpServerResponse WebHost::registration(const HttpServerRequest& request)
{
    if (request.method != "POST")
        return plain(405, QStringLiteral("Registration is sent as a form (POST)."));
    const Fields form = QueryFields::parse(request.body, true);
    const QString user = QueryFields::value(form, QStringLiteral("user"));
    // The result is empty on success and otherwise holds the reason, which serves both as log text
    // and as the reply.
    const auto refusal = context.accounts.registerAccount(user,
        QueryFields::value(form, QStringLiteral("pass")), QueryFields::value(form, QStringLiteral("email")));
    if (refusal) {
        Log::warning(QStringLiteral("WebHost: registration: refused %1: %2").arg(user, *refusal));
        return plain(400, *refusal);
    }
    Log::info(QStringLiteral("WebHost: registration: registered %1").arg(user));
    return plain(200, QStringLiteral("<result>ok</result>"));
}

HttpServerResponse WebHost::getServers(const HttpServerRequest& request, const Fields& query) const
{
    const QString cameraId = QueryFields::value(query, QStringLiteral("id"));
    if (!context.accounts.byCameraId(cameraId)) {
        Log::warning(QStringLiteral("WebHost: getServers: unknown camera id %1").arg(cameraId));
        return plain(404, QStringLiteral("failed"));
    }
    const QString host = requestHost(request, context.hostName);
    // Nothing labels the five lines, so their order is the format: image host, image port, archive
    // host, archive port, XMPP domain.
    const QStringList lines { host, QString::number(context.imagePort), host,
        QString::number(context.archivePort), context.xmpp.domain() };
    return plain(200, lines.join(QLatin1Char('\n')));
}

HttpServerResponse WebHost::heartbeat(const HttpServerRequest& request, const Fields& query)
{
    const QString cameraId = QueryFields::value(query, QStringLiteral("camID"));
    const Account* account = context.accounts.byCameraId(cameraId);
    // The camera id finds the account and the user id must belong to the same one. A mismatch is
    // answered like an unknown camera.
    if (!account || account->userId != QueryFields::value(query, QStringLiteral("id"))) {
        Log::warning(QStringLiteral("WebHost: heartbeat: unknown station %1").arg(cameraId));
        return plain(404, QStringLiteral("unknown station"));
    }
    // Called only for its verdict. The user name comes from the account found above, as the
    // heartbeat is identified by ids.
    if (!context.accounts.signIn(account->user, QueryFields::value(query, QStringLiteral("password")))) {
        Log::warning(QStringLiteral("WebHost: heartbeat: wrong password for station %1").arg(cameraId));
        return plain(403, QStringLiteral("wrong password"));
    }
    // Reached only after both checks, so a refused heartbeat changes nothing in the registry. The
    // whole query is handed over, and probeStation later reads "localport" from it.
    context.stations.recordHeartbeat(cameraId, query, request.peerAddress);
    Log::verbose(QStringLiteral("WebHost: heartbeat: from station %1 (%2)")
                     .arg(cameraId, QueryFields::value(query, QStringLiteral("name"))));
    return plain(200, QStringLiteral("OK"));
}

void WebHost::testConnection(
    const HttpServerRequest& request, const Fields& query, const HttpResponder& responder)
{
    const QString cameraId = QueryFields::value(query, QStringLiteral("id"));
    if (!context.accounts.byCameraId(cameraId)) {
        Log::warning(QStringLiteral("WebHost: testConnection: unknown camera id %1").arg(cameraId));
        responder.send(plain(404, QStringLiteral("error")));
        return;
    }
    QHostAddress peer = request.peerAddress;
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    if (isV4)
        peer = QHostAddress(v4);
    // The default 8000 ms makes 32 tries, 250 ms apart. A wait below 250 ms divides to 0, so the
    // probe goes ahead at once with whatever is known.
    const int attempts = static_cast<int>(heartbeatWait.count() / 250);
    probeWhenKnown(cameraId, peer.toString(), responder, attempts);
}

void WebHost::probeWhenKnown(
    const QString& cameraId, const QString& address, const HttpResponder& responder, int attemptsLeft)
{
    // A station asks right after its server starts, often before its first
    // heartbeat has told us the port: wait a little for one.
    const Account* account = context.accounts.byCameraId(cameraId);
    // The account is looked up on each round, so no pointer to it has to survive the wait. A
    // caller that has hung up ends the rounds.
    if (!account || !responder.isOpen())
        return;
    // toUInt gives 0 for a missing or unreadable port as well, so both count as not known yet.
    // Once the tries are used up, probeStation gets the 0 and answers "failed".
    if (context.stations.station(cameraId).field(QStringLiteral("localport")).toUInt() == 0
        && attemptsLeft > 0) {
        // The timer keeps the event loop free, so the awaited heartbeat can be handled meanwhile.
        // With this as its context, the call is dropped if the host is destroyed first.
        QTimer::singleShot(250, this, [this, cameraId, address, responder, attemptsLeft] {
            probeWhenKnown(cameraId, address, responder, attemptsLeft - 1);
        });
        return;
    }
    probeStation(*account, address, responder);
}

void WebHost::probeStation(const Account& account, const QString& address, const HttpResponder& responder)
{
    const uint port = context.stations.station(account.cameraId).field(QStringLiteral("localport")).toUInt();
    // Checked before the cast to 16 bits, which would turn 70000 into 4464 and probe the wrong
    // port.
    if (port == 0 || port > 65535) {
        Log::warning(QStringLiteral("WebHost: probeStation: station %1 has reported no local port")
                         .arg(account.cameraId));
        context.stations.recordProbe(account.cameraId, QString(), false);
        // Status 200 even here: the test itself was carried out, and its result is in the body.
        responder.send(plain(200, QStringLiteral("failed")));
        return;
    }
    // The callback runs after this method has returned, so it gets its own copy of the id instead
    // of the account reference. The registry is captured by reference and must outlive the probe.
    const QString cameraId = account.cameraId;
    StationRegistry& stations = context.stations;
    context.client.probe(address, static_cast<quint16>(port),
        [&stations, cameraId, address, port, responder](const auto& answer) {
            // A station that asks for credentials has answered too: it is reachable.
            const bool reached
                = answer.arrived && ((answer.status == 200 && answer.body == "OK") || answer.status == 401);
            Log::info(QStringLiteral("WebHost: probeStation: %1:%2 for station %3: %4")
                          .arg(address)
                          .arg(port)
                          .arg(cameraId,
                              reached ? QStringLiteral("reachable")
                                      : QStringLiteral("not reachable (%1)").arg(answer.error)));
            // Brackets keep the port apart from an IPv6 address: "::1" and 8090 become
            // "[::1]:8090".
            const QString host
                = address.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(address) : address;
            // Recorded before the reply goes out, so the registry already has the result when the
            // station hears it.
            stations.recordProbe(cameraId, QStringLiteral("%1:%2").arg(host).arg(port), reached);
            responder.send(plain(200, reached ? QStringLiteral("OK") : QStringLiteral("failed")));
        });
}
