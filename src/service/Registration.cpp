#include "service/Registration.h"

#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "service/ServiceReplies.h"
#include "service/ServiceUrls.h"

#include <QUrl>

// Its log lines begin "LoginController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

// The log lines keep the names they have always had: readers of the logs match on them.

Registration::Registration(HttpClient& http, const Configuration& config)
    : http(http)
    , config(config)
{
}

void Registration::send(const QString& user, const QString& password, const QString& email, Callback done)
{
    const FormFields fields { { QStringLiteral("email"), email }, { QStringLiteral("pass"), password },
        { QStringLiteral("user"), user } };
    Result sent;
    sent.user = user;
    sent.password = password;
    request = http.postForm(QUrl(ServiceUrls::registration(config)), fields, HttpClient::defaultTimeout,
        HttpCallbacks { [this, sent, done](const HttpResponse& response) { finished(response, sent, done); },
            [this, sent, done](const HttpError& error) { failed(error, sent, done); } });
}

void Registration::finished(const HttpResponse& response, Result sent, const Callback& done)
{
    request.reset();
    Log::warning(QStringLiteral("LoginController: registrationRequestFinished: response = %1")
                     .arg(LogSafe::text(response.text)));
    if (ServiceReplies::registrationAccepted(response.text)) {
        Log::verbose(
            QStringLiteral("LoginController: registrationRequestFinished: registration successful."));
        sent.outcome = Result::Outcome::Accepted;
    } else {
        sent.outcome = Result::Outcome::Refused;
        sent.reply = response.text;
    }
    done(sent);
}

void Registration::failed(const HttpError& error, Result sent, const Callback& done)
{
    request.reset();
    Log::warning(QStringLiteral("LoginController: registrationRequestFailed: %1")
                     .arg(LogSafe::text(error.description)));
    sent.error = error;
    done(sent);
}
