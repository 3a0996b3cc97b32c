#include "service/Heartbeat.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "service/AnswerStatus.h"
#include "service/QueryText.h"
#include "service/ServiceUrls.h"

#include <utility>
#include <vector>

namespace {
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

void appendEscaped(QString& out, unsigned char byte)
{
    out += QString::asprintf("%%%02X", byte);
}
} // namespace

Heartbeat::Heartbeat(const Platform& platform)
    : platform(platform)
    , failures(platform.scheduler, QStringLiteral("Heartbeat: the heartbeat"))
{
    this->platform.bus.addObserver(
        this, Keys::SYSTEM_DID_WAKE, [this](const Notification&) { machineWoke(); });
}

Heartbeat::~Heartbeat()
{
    platform.bus.removeObserver(this);
}

void Heartbeat::machineWoke()
{
    if (stopped)
        return;
    // A waiting chain goes now; one in flight may be stuck on a connection
    // from before the sleep, so a single heartbeat goes beside it.
    if (heartbeatTimer && heartbeatTimer->isValid())
        resendHeartbeat();
    else if (chainInFlight > 0)
        saveSettingsHeartbeat();
}

QString Heartbeat::encodeString(const QString& text)
{
    // Latin-1 bytes as the service reads them; a text that Latin-1 cannot hold
    // goes whole as UTF-8, so the service can still read it with one character set.
    bool latin1 = true;
    // One character decides for the whole text: "é" alone fits Latin-1 and goes as %E9, but next
    // to a euro sign the same "é" goes as UTF-8, %C3%A9.
    for (const QChar character : text)
        latin1 = latin1 && character.unicode() <= 0xFF;
    const QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
    QString out;
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved)
            out += QLatin1Char(static_cast<char>(byte));
        else
            appendEscaped(out, byte);
    }
    return out;
}

QString Heartbeat::query() const
{
    using QueryText::encodeValue;
    const SettingsStore& settings = platform.settings;
    // Without camera data the fields still go out, with a count of 0 and empty names and states.
    const int numCams = cameraData ? cameraData->numCams() : 0;
    const QString names = cameraData ? cameraData->heartbeatNames() : QString();
    const QString states = cameraData ? cameraData->heartbeatStates() : QString();
    // Text values must be escaped in this list, since the join below adds no escaping; numbers and
    // flags need none.
    const std::vector<std::pair<const char*, QString>> fields {
        { "ip", encodeValue(serverDetails.imgDomain) },
        { "port", encodeValue(serverDetails.imgPort) },
        { "name", encodeString(settings.text(Keys::SETTS_CAM_NAME)) },
        { "type", QString::number(settings.intValue(Keys::SETTS_TYPE)) },
        { "reflector", QString::number(settings.boolValue(Keys::SETTS_REMOTE_ON) ? 4 : 3) },
        { "ptz", QStringLiteral("0") },
        { "pass", flag(settings.boolValue(Keys::SETTS_SECURE)) },
        { "id", encodeValue(settings.text(Keys::SETTS_USER_ID)) },
        { "list", flag(settings.boolValue(Keys::SETTS_LIVE_LIST)) },
        { "thumb", flag(settings.boolValue(Keys::SETTS_LIVE_THUMB)) },
        { "archive", flag(settings.boolValue(Keys::SETTS_ARCHIVE)) },
        { "localip", encodeString(settings.text(Keys::SETTS_HTTP_HOST)) },
        { "localport", QString::number(settings.intValue(Keys::SETTS_HTTP_PORT)) },
        { "numCams", QString::number(numCams) },
        { "currentCam", QStringLiteral("-1") },
        { "camNames", encodeString(names) },
        { "password", encodeValue(settings.text(Keys::SETTS_PASSWORD)) },
        { "arcAddr", encodeString(serverDetails.archiveDomain) },
        { "arcPort", encodeValue(serverDetails.archivePort) },
        { "camID", encodeValue(settings.text(Keys::SETTS_CAM_ID)) },
        { "ptzStates", encodeString(states) },
    };
    QString text;
    for (const auto& [name, value] : fields) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += QLatin1String(name) + QLatin1Char('=') + value;
    }
    return text;
}

QString Heartbeat::buildPost() const
{
    const QString text = query();
    Log::verbose(QStringLiteral("Heartbeat: buildPost: %1")
                     .arg(QueryText::maskField(QueryText::forLog(text), QStringLiteral("password"))));
    return text;
}

QUrl Heartbeat::buildURL() const
{
    const QString address = ServiceUrls::heartbeat(platform.config, buildPost());
    Log::verbose(QStringLiteral("Heartbeat: buildURL: %1")
                     .arg(QueryText::maskField(QueryText::forLog(address), QStringLiteral("password"))));
    return QUrl(address);
}

void Heartbeat::sendHeartbeat()
{
    Log::verbose(QStringLiteral("Heartbeat: sendHeartbeat: Sending heartbeat."));
    stopped = false;
    // The first wait is the listed one whatever the setting; resendHeartbeat reads the setting
    // when that wait is over.
    interval = listedInterval;
    // A new chain replaces any wait still pending, so only one chain runs.
    heartbeatTimer.reset();
    send(true);
}

void Heartbeat::resendHeartbeat()
{
    if (heartbeatTimer)
        heartbeatTimer->invalidate();
    // Chosen before the request and used after it: turning the list setting off during a wait
    // leaves that wait alone and makes the one after the next request 600 s.
    interval = platform.settings.boolValue(Keys::SETTS_LIVE_LIST) ? listedInterval : unlistedInterval;
    Log::verbose(QStringLiteral("Heartbeat: resendHeartbeat: Sending heartbeat."));
    send(true);
}

void Heartbeat::saveSettingsHeartbeat()
{
    Log::verbose(QStringLiteral("Heartbeat: saveSettingsHeartbeat: Sending heartbeat."));
    send(false);
}

bool Heartbeat::chainPending() const
{
    return chainInFlight > 0 || (heartbeatTimer && heartbeatTimer->isValid());
}

void Heartbeat::send(bool chain)
{
    const QUrl url = buildURL();
    // The id lets each callback drop its own request from the map when several are in flight.
    const std::uint64_t id = nextRequest++;
    const auto finished = chain ? &Heartbeat::requestFinished : &Heartbeat::ignoreRequestFinished;
    const auto failed = chain ? &Heartbeat::requestFailed : &Heartbeat::ignoreRequestFailed;
    // A counter and not a flag, because sendHeartbeat can start a second chain request while one
    // is still in flight; single requests are not counted.
    if (chain)
        ++chainInFlight;
    // Read at sending time, so the handler gets the port this request reported even if the setting
    // has changed when the answer comes.
    const int localPort = platform.settings.intValue(Keys::SETTS_HTTP_PORT);
    HttpCallbacks callbacks { [this, id, finished, localPort](const HttpResponse& response) {
                                 requests.erase(id);
                                 (this->*finished)(response);
                                 // Runs for single requests as well as chained ones, but not after
                                 // a failure.
                                 if (answeredHandler)
                                     answeredHandler(localPort);
                             },
        [this, id, failed](const HttpError& error) {
            requests.erase(id);
            (this->*failed)(error);
        } };
    requests[id] = platform.http.get(url, timeout, AnswerStatus::successOnly2xx(std::move(callbacks)));
}

void Heartbeat::chainEnded()
{
    --chainInFlight;
    // Assigning the timer replaces the earlier wait, so two chain requests that overlap still
    // leave one wait. With `stopped` set nothing is scheduled and the chain ends here.
    if (!stopped)
        heartbeatTimer = platform.scheduler.singleShot(interval, [this] { resendHeartbeat(); });
}

void Heartbeat::requestFinished(const HttpResponse& response)
{
    Log::verbose(QStringLiteral("Heartbeat: requestFinished: %1").arg(LogSafe::text(response.text)));
    failures.succeeded();
    postResult(true, {});
    chainEnded();
    Log::verbose(QStringLiteral("Heartbeat: requestFinished: Heartbeat OK."));
}

void Heartbeat::requestFailed(const HttpError& error)
{
    failures.failed(Log::Flag::Error,
        QStringLiteral("Heartbeat: requestFailed: Heartbeat error = %1")
            .arg(LogSafe::text(error.description)));
    postResult(false, error.description);
    chainEnded();
}

void Heartbeat::postResult(bool ok, const QString& error)
{
    platform.bus.post(QString::fromLatin1(Keys::NOTIF_HEARTBEAT_RESULT),
        QVariantMap { { QStringLiteral("ok"), ok }, { QStringLiteral("error"), error } }, this);
}

// Does not call chainEnded: send did not count this request, and a wait set here would replace the
// chain's own.
void Heartbeat::ignoreRequestFinished(const HttpResponse&)
{
    Log::verbose(QStringLiteral("Heartbeat: ignoreRequestFinished: Ignore response."));
}

void Heartbeat::ignoreRequestFailed(const HttpError& error)
{
    Log::error(QStringLiteral("Heartbeat: ignoreRequestFailed: Heartbeat error = %1")
                   .arg(LogSafe::text(error.description)));
}
