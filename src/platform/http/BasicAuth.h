// HTTP basic authentication: reading the Authorization header, the 401
// challenge, and a constant-time comparison for the secret. Pure functions.
#pragma once

#include "platform/http/HttpServerResponse.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct BasicCredentials {
    QString user;
    QString password;
};

namespace BasicAuth {
// "Basic <base64 of user:password>" (scheme case-insensitive); user and
// password are read as UTF-8. Nothing for any other or malformed value.
std::optional<BasicCredentials> parse(const QByteArray& authorizationValue);
// 401 with a basic challenge for the realm.
HttpServerResponse challenge(const QString& realm);
// Equal texts, in a time that does not depend on where they differ.
bool equalConstantTime(const QByteArray& a, const QByteArray& b);
} // namespace BasicAuth
