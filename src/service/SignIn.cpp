#include "service/SignIn.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/SettingsStore.h"
#include "service/QueryText.h"
#include "service/ServiceReplies.h"
#include "service/ServiceUrls.h"

// Its log lines begin "LoginController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

// The log lines keep the names they have always had: readers of the logs match on them.

SignIn::SignIn(HttpClient& http, SettingsStore& settings, const Configuration& config)
    : http(http)
    , settings(settings)
    , config(config)
{
}

void SignIn::start(const QString& user, const QString& password, Callback done)
{
    // Must come before buildLoginURL(), which reads the folder back from the settings and sends it
    // as "key". After a refusal or a failure the settings keep this value.
    settings.setValue(Keys::SETTS_FOLDER, QString::fromLatin1(Keys::NEW_INSTALL));
    request = http.get(buildLoginURL(user, password), HttpClient::defaultTimeout,
        HttpCallbacks { [this, user, password, done](
                            const HttpResponse& response) { finished(response, user, password, done); },
            [this, done](const HttpError& error) { failed(error, done); } });
}

QUrl SignIn::buildLoginURL(const QString& user, const QString& password) const
{
    const QString address = ServiceUrls::login(config, user, password, settings.text(Keys::SETTS_FOLDER));
    Log::verbose(QStringLiteral("LoginController: buildLoginURL: %1")
                     .arg(LogSafe::text(QueryText::maskField(address, QStringLiteral("pass")))));
    return QUrl(address);
}

// For example, "OK;7;f;c" is accepted with userId "7", folder "f" and camId "c"; "NO;locked" is
// refused with the reason "locked"; "OK;7" is malformed and becomes a refusal with "OK;7" as its
// reason.
SignIn::Result SignIn::resultOf(const QString& reply, const QString& user, const QString& password)
{
    using Kind = ServiceReplies::LoginReply::Kind;
    const ServiceReplies::LoginReply parsed = ServiceReplies::parseLoginReply(reply);
    Result result;
    switch (parsed.kind) {
    case Kind::Accepted:
        result.outcome = Result::Outcome::Accepted;
        result.identity = Identity { user, password, parsed.userId, parsed.folder, parsed.camId };
        break;
    case Kind::Refused:
        result.outcome = Result::Outcome::Refused;
        result.reason = parsed.reason;
        break;
    case Kind::Malformed:
        result.outcome = Result::Outcome::Refused;
        result.reason = reply;
        break;
    }
    return result;
}

void SignIn::finished(
    const HttpResponse& response, const QString& user, const QString& password, const Callback& done)
{
    request.reset();
    Log::warning(QStringLiteral("LoginController: loginRequestFinished: response = %1")
                     .arg(LogSafe::text(response.text)));
    const Result result = resultOf(response.text, user, password);
    Log::verbose(QStringLiteral("LoginController: loginRequestFinished: result = %1")
                     .arg(LogSafe::text(response.text.section(QLatin1Char(';'), 0, 0))));
    if (result.outcome == Result::Outcome::Accepted)
        Log::verbose(QStringLiteral("LoginController: loginRequestFinished: login successful."));
    done(result);
}

void SignIn::failed(const HttpError& error, const Callback& done)
{
    request.reset();
    Log::error(
        QStringLiteral("LoginController: loginRequestFailed: %1").arg(LogSafe::text(error.description)));
    Result result;
    result.error = error;
    done(result);
}

bool SignIn::storeIdentity(const Identity& identity)
{
    settings.setValue(Keys::SETTS_USERNAME, identity.user);
    settings.setValue(Keys::SETTS_PASSWORD, identity.password);
    settings.setBool(Keys::SETTS_VERIFIED, true);
    settings.setValue(Keys::SETTS_USER_ID, identity.userId);
    // Replaces the NEW_INSTALL mark left by start().
    settings.setValue(Keys::SETTS_FOLDER, identity.folder);
    settings.setValue(Keys::SETTS_CAM_ID, identity.camId);
    const bool saved = settings.flush();
    if (saved)
        Log::warning(QStringLiteral("LoginController: loginRequestFinished: Settings saved."));
    else
        Log::warning(QStringLiteral("LoginController: loginRequestFinished: Settings failed to save."));
    return saved;
}
