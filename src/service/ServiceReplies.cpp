#include "service/ServiceReplies.h"

#include "service/ServerAddress.h"

#include <QStringList>

namespace ServiceReplies {
LoginReply parseLoginReply(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(';'));
    LoginReply reply;
    // split() yields at least one field, even for an empty text, so at(0) exists.
    if (fields.at(0) == QLatin1String("OK")) {
        if (fields.size() < 4)
            return reply;
        reply.kind = LoginReply::Kind::Accepted;
        reply.userId = fields.at(1);
        reply.folder = fields.at(2);
        reply.camId = fields.at(3);
        return reply;
    }
    if (fields.size() < 2)
        return reply;
    reply.kind = LoginReply::Kind::Refused;
    reply.reason = fields.at(1);
    return reply;
}

bool registrationAccepted(const QString& text)
{
    return text == QLatin1String("<result>ok</result>");
}

ServersReply parseServersReply(const QString& text)
{
    ServersReply reply;
    if (text == QLatin1String("failed")) {
        reply.kind = ServersReply::Kind::Failed;
        return reply;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 5)
        return reply;
    for (int line = 0; line < 5; ++line) {
        const bool port = line == 1 || line == 3;
        if (!(port ? ServerAddress::isPort(lines.at(line)) : ServerAddress::isHost(lines.at(line)))) {
            reply.kind = ServersReply::Kind::Unusable;
            reply.badLine = line + 1;
            return reply;
        }
    }
    reply.kind = ServersReply::Kind::Details;
    reply.details = ServerDetails { lines.at(0), lines.at(1), lines.at(2), lines.at(3), lines.at(4) };
    return reply;
}
} // namespace ServiceReplies
