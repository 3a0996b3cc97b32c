// Parsing of the web host's sign-in, registration and discovery replies, apart from any I/O
// so that tests and the fuzz target can call it directly. Pure functions.
#pragma once

#include "service/ServerDetails.h"

#include <QString>

namespace ServiceReplies {
struct LoginReply {
    // Malformed: "OK" with fewer than four fields, or a refusal without a reason.
    enum class Kind { Accepted, Refused, Malformed };
    Kind kind = Kind::Malformed;
    QString userId;
    QString folder;
    QString camId;
    QString reason;
};
// Fields split at every ";", taken verbatim; fields after the fourth are ignored.
LoginReply parseLoginReply(const QString& text);

// Only the exact text "<result>ok</result>" means the account was made.
bool registrationAccepted(const QString& text);

struct ServersReply {
    // Failed: the body is exactly "failed". Incomplete: fewer than five lines.
    enum class Kind { Details, Failed, Incomplete };
    Kind kind = Kind::Incomplete;
    ServerDetails details;
};
// Lines split at every line feed, taken verbatim; lines after the fifth are ignored.
ServersReply parseServersReply(const QString& text);
} // namespace ServiceReplies
