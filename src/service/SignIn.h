// One sign-in to the service account: asks the web host whether the user and
// password are good and, when they are, which ids the station is to use. The
// window and the terminal share it, so both send the same request, read the
// reply the same way and store the same settings. Main thread.
#pragma once

#include "platform/http/HttpClient.h"

#include <QString>
#include <QUrl>

#include <functional>

class SettingsStore;
struct Configuration;

class SignIn {
public:
    // What an accepted sign-in hands to the station, with the credentials sent.
    struct Identity {
        QString user;
        QString password;
        QString userId;
        QString folder;
        QString camId;
    };
    struct Result {
        enum class Outcome { Accepted, Refused, Failed };
        Outcome outcome = Outcome::Failed;
        Identity identity; // Accepted
        // Refused: the service's reason; a reply too short for its kind is the reason whole.
        QString reason;
        HttpError error; // Failed
    };
    using Callback = std::function<void(const Result&)>;

    SignIn(HttpClient& http, SettingsStore& settings, const Configuration& config);
    // Destroying the client cancels the sign-in in flight: `done` never runs.
    ~SignIn() = default;

    // Forgets the station's folder (the service hands out a new one) and asks;
    // replaces a sign-in still in flight. `done` runs once, and may destroy this client.
    void start(const QString& user, const QString& password, Callback done);
    void cancel() { request.reset(); }
    bool inFlight() const { return request != nullptr; }

    // Stores an accepted identity as signed in and writes the settings out;
    // false when the write failed (the values still hold for this run).
    bool storeIdentity(const Identity& identity);

    // The reading of a reply to a sign-in with `user` and `password`.
    static Result resultOf(const QString& reply, const QString& user, const QString& password);

private:
    HttpClient& http;
    SettingsStore& settings;
    const Configuration& config;
    HttpRequestPtr request;

    QUrl buildLoginURL(const QString& user, const QString& password) const;
    void finished(
        const HttpResponse& response, const QString& user, const QString& password, const Callback& done);
    void failed(const HttpError& error, const Callback& done);
};
