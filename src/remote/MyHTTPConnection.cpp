#include "remote/MyHTTPConnection.h"

#include "capture/FrameSource.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "platform/http/BasicAuth.h"
#include "remote/LivePage.h"

namespace {
const QByteArray probeTarget = QByteArrayLiteral("/test.cgi");
const QByteArray commandPrefix = QByteArrayLiteral("/command.cgi");
const QByteArray livePage = QByteArrayLiteral("/live");
const QString realm = QStringLiteral("Zelvanor");
constexpr int tooManyRequests = 429;
constexpr int unauthorized = 401;

// A refusal that holds nothing open: the client is told when to come back.
HttpServerResponse tooManyTries(std::chrono::seconds wait)
{
    HttpServerResponse response
        = HttpServerResponse::text(tooManyRequests, QByteArrayLiteral("Too Many Requests\n"));
    response.headers.emplace_back(QByteArrayLiteral("Retry-After"), QByteArray::number(qint64(wait.count())));
    return response;
}

// Gives -1 for anything but a hexadecimal digit, since 0 is a valid value; both cases are
// accepted, so 'b' and 'B' give 11.
int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// Percent escapes only; "+" is left alone. Nothing when a "%" is not
// followed by two hexadecimal digits.
std::optional<QByteArray> percentDecode(const QByteArray& text)
{
    QByteArray decoded;
    decoded.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.append(text[i]);
            continue;
        }
        // An escape cut short by the end of the text counts as unreadable: "%4" finds no second
        // digit and fails the whole text, while "%41" gives 4 * 16 + 1 = 65, "A".
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded.append(static_cast<char>(high * 16 + low));
        // Stepping over both digits means decoded output is not decoded again: "%2541" becomes
        // "%41", not "A".
        i += 2;
    }
    return decoded;
}
} // namespace

MyHTTPConnection::MyHTTPConnection(FrameSource& frames, SettingsStore& settings, NotificationBus& bus,
    const Configuration& config, Scheduler& scheduler)
    : frames(frames)
    , settings(settings)
    , bus(bus)
    , config(config)
    , scheduler(scheduler)
    , secure(settings, QString::fromLatin1(Keys::SETTS_SECURE))
    , refusals(scheduler)
{
}

HttpServerResponse MyHTTPConnection::respond(const HttpServerRequest& request)
{
    if (std::optional<HttpServerResponse> refused = refusal(request))
        return *refused;
    return httpResponseForURI(request);
}

void MyHTTPConnection::refusedBeforeHandling(int status, const QHostAddress& peer)
{
    refusals.refused(GuessGuard::sourceOf(peer), status);
}

std::optional<HttpServerResponse> MyHTTPConnection::refusal(const HttpServerRequest& request)
{
    if (!isPasswordProtected(request.target))
        return std::nullopt;
    const QString source = GuessGuard::sourceOf(request.peerAddress);
    const std::chrono::milliseconds now = scheduler.now();
    // While waiting, the credentials are not even looked at: a right guess
    // would otherwise still tell itself apart.
    if (const std::optional<std::chrono::seconds> wait = guesses.waitFor(source, now)) {
        refusals.refused(source, tooManyRequests);
        return tooManyTries(*wait);
    }
    if (!credentialsPass(request.basicCredentials())) {
        // A request without credentials is how a browser first asks: no guess.
        if (request.header(QByteArrayLiteral("Authorization")))
            guesses.wrongTry(source, now);
        refusals.refused(source, unauthorized);
        return BasicAuth::challenge(realm);
    }
    guesses.rightTry(source);
    return std::nullopt;
}

bool MyHTTPConnection::isPasswordProtected(const QByteArray&) const
{
    return secure.value();
}

bool MyHTTPConnection::credentialsPass(const std::optional<BasicCredentials>& credentials) const
{
    if (!credentials)
        return false;
    const QByteArray user = credentials->user.toUtf8();
    const QByteArray accountName = settings.text(Keys::SETTS_USERNAME).toUtf8();
    const QByteArray viewerName = config.viewerUserName.toUtf8();
    // Every comparison runs, so the time taken tells nothing about which failed.
    const bool isAccount = !accountName.isEmpty() && BasicAuth::equalConstantTime(user, accountName);
    // An unset name is ruled out first, as it would otherwise match an empty user name.
    const bool isViewer = !viewerName.isEmpty() && BasicAuth::equalConstantTime(user, viewerName);
    // With protection on and no password stored, nothing may match: an empty
    // password would otherwise open the camera to anyone who knows a name.
    const QByteArray password = settings.text(Keys::SETTS_PASSWORD).toUtf8();
    const bool passwordMatches
        = !password.isEmpty() && BasicAuth::equalConstantTime(credentials->password.toUtf8(), password);
    // Either name will do, but both go with the one stored password.
    return (isAccount | isViewer) & passwordMatches;
}

HttpServerResponse MyHTTPConnection::httpResponseForURI(const HttpServerRequest& request)
{
    const QByteArray& target = request.target;
    if (target == probeTarget)
        return HttpServerResponse::data(QByteArrayLiteral("OK"));
    if (target.startsWith(commandPrefix)) {
        const std::optional<QString> command = commandFromTarget(target);
        if (command)
            bus.post(QString::fromLatin1(Keys::NOTIF_HTTP_COMMANDS), *command);
        else
            Log::warning(QStringLiteral(
                "MyHTTPConnection: httpResponseForURI: command without a readable query ignored."));
        return HttpServerResponse::data(QByteArrayLiteral("OK"));
    }
    if (request.path() == livePage)
        return HttpServerResponse::text(200, LivePage::html(settings.text(Keys::SETTS_CAM_NAME)),
            QByteArrayLiteral("text/html; charset=utf-8"));
    return HttpServerResponse::data(frames.currentJpeg().value_or(QByteArray()));
}

std::optional<QString> MyHTTPConnection::commandFromTarget(const QByteArray& target)
{
    // Splitting comes before decoding, so an escaped "?" stays in the command:
    // "/command.cgi?a%3Fb?c" gives "a?b". A bare "/command.cgi?" gives an empty command, which is
    // still posted.
    const QList<QByteArray> pieces = target.split('?');
    if (pieces.size() < 2)
        return std::nullopt;
    const std::optional<QByteArray> decoded = percentDecode(pieces[1]);
    if (!decoded)
        return std::nullopt;
    // With the length given, a NUL byte is kept rather than ending the text.
    return QString::fromLatin1(decoded->constData(), decoded->size());
}
