// One registration of a new service account: posts the user, password and
// e-mail address to the web host and reads whether the account was made.
// Main thread.
#pragma once

#include "platform/http/HttpClient.h"

#include <QString>

#include <functional>

struct Configuration;

class Registration {
public:
    struct Result {
        enum class Outcome { Accepted, Refused, Failed };
        Outcome outcome = Outcome::Failed;
        QString user; // as sent
        QString password; // as sent
        QString reply; // Refused: the reply whole
        HttpError error; // Failed
    };
    using Callback = std::function<void(const Result&)>;

    Registration(HttpClient& http, const Configuration& config);
    // Destroying the client cancels the registration in flight: `done` never runs.
    ~Registration() = default;

    // Replaces a registration still in flight. `done` runs once, and may destroy this client.
    void send(const QString& user, const QString& password, const QString& email, Callback done);
    void cancel() { request.reset(); }
    bool inFlight() const { return request != nullptr; }

private:
    HttpClient& http;
    const Configuration& config;
    HttpRequestPtr request;

    void finished(const HttpResponse& response, Result sent, const Callback& done);
    void failed(const HttpError& error, Result sent, const Callback& done);
};
