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
    // Unusable: a line that is no host (lines 1, 3, 5) or no port (2, 4).
    enum class Kind { Details, Failed, Incomplete, Unusable };
    Kind kind = Kind::Incomplete;
    ServerDetails details;
    // For Unusable: the first line that is not what it should be, from 1.
    int badLine = 0;
};
// Lines split at every line feed, taken verbatim; lines after the fifth are
// ignored. Details only when all five are usable as they stand.
ServersReply parseServersReply(const QString& text);
} // namespace ServiceReplies
