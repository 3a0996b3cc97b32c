// Answers the requests of the station's own HTTP server: the probe, the
// command entry and the current frame, with the password protection as the
// settings say at each request. Main thread; one per MyHTTPServer.
#pragma once

#include "platform/SettingsFlag.h"
#include "platform/http/HttpServerRequest.h"
#include "platform/http/HttpServerResponse.h"

#include <QByteArray>
#include <QString>

#include <optional>

class FrameSource;
class NotificationBus;
class SettingsStore;
struct Configuration;

class MyHTTPConnection {
public:
    // "/" answers the current picture of `frames`, which outlives the server.
    MyHTTPConnection(
        FrameSource& frames, SettingsStore& settings, NotificationBus& bus, const Configuration& config);

    // The whole answer: a 401 challenge when the credentials do not pass,
    // else the entry's answer.
    HttpServerResponse respond(const HttpServerRequest& request);

    bool isPasswordProtected(const QByteArray& target) const;
    // Whether the credentials name an accepted user with the right password.
    bool credentialsPass(const std::optional<BasicCredentials>& credentials) const;
    HttpServerResponse httpResponseForURI(const QByteArray& target);

    // The command text of a "/command.cgi" target: the piece between its
    // first and second "?", percent-decoded as Latin-1 with "+" kept.
    // Nothing without a "?" or when an escape does not decode.
    static std::optional<QString> commandFromTarget(const QByteArray& target);

private:
    FrameSource& frames;
    SettingsStore& settings;
    NotificationBus& bus;
    const Configuration& config;
    // SETTS_SECURE, looked up again only after the settings change.
    SettingsFlag secure;
};
