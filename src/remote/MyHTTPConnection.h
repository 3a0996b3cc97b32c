// Answers the requests of the station's own HTTP server: the probe, the
// command entry, the live page and the current frame, with the password protection as the
// settings say at each request, slowed down for a source that guesses, and
// the refusals logged. Main thread; one per MyHTTPServer.
#pragma once

#include "platform/SettingsFlag.h"
#include "platform/http/HttpServerRequest.h"
#include "platform/http/HttpServerResponse.h"
#include "remote/GuessGuard.h"
#include "remote/RefusalLog.h"

#include <QByteArray>
#include <QString>

#include <optional>

class FrameSource;
class NotificationBus;
class Scheduler;
class SettingsStore;
struct Configuration;

class MyHTTPConnection {
public:
    // "/" answers the current picture of `frames`, which outlives the server.
    // The waits of guessing sources go by `scheduler`'s clock.
    MyHTTPConnection(FrameSource& frames, SettingsStore& settings, NotificationBus& bus,
        const Configuration& config, Scheduler& scheduler);

    // The whole answer: 429 with Retry-After while the peer's source has to
    // wait after wrong tries, a 401 challenge when the credentials do not
    // pass, else the entry's answer.
    HttpServerResponse respond(const HttpServerRequest& request);
    // The 429 or 401 that answers the request instead of its entry, if any.
    std::optional<HttpServerResponse> refusal(const HttpServerRequest& request);
    // A request the embedded server refused before it came here (400, 413,
    // 431), or the stream had no room for (503).
    void refusedBeforeHandling(int status, const QHostAddress& peer);

    bool isPasswordProtected(const QByteArray& target) const;
    // Whether the credentials name an accepted user with the right password.
    bool credentialsPass(const std::optional<BasicCredentials>& credentials) const;
    HttpServerResponse httpResponseForURI(const HttpServerRequest& request);

    // The command text of a "/command.cgi" target: the piece between its
    // first and second "?", percent-decoded as Latin-1 with "+" kept.
    // Nothing without a "?" or when an escape does not decode.
    static std::optional<QString> commandFromTarget(const QByteArray& target);

private:
    FrameSource& frames;
    SettingsStore& settings;
    NotificationBus& bus;
    const Configuration& config;
    Scheduler& scheduler;
    // SETTS_SECURE, looked up again only after the settings change.
    SettingsFlag secure;
    GuessGuard guesses;
    RefusalLog refusals;
};
