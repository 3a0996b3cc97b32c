// Sign-in and discovery replies from the web host: any bytes must parse to a
// clear outcome without crashing, and every accepted outcome must be whole.
#include "service/ServerAddress.h"
#include "service/ServiceReplies.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    // Aborts instead of using assert, so the checks also hold in builds with NDEBUG.
    if (!condition)
        std::abort();
}

void exercise(const QString& text)
{
    using namespace ServiceReplies;
    const LoginReply login = parseLoginReply(text);
    const QStringList fields = text.split(QLatin1Char(';'));
    // "OK;a;b;7" splits into four fields, so camId must be "7". The size test comes first,
    // guarding at(3).
    if (login.kind == LoginReply::Kind::Accepted)
        check(fields.size() >= 4 && fields.at(0) == QLatin1String("OK") && login.camId == fields.at(3));
    // at(1) relies on a refusal having at least two fields: "NO;bad" must give the reason "bad".
    if (login.kind == LoginReply::Kind::Refused)
        check(fields.at(0) != QLatin1String("OK") && login.reason == fields.at(1));

    const ServersReply servers = parseServersReply(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (servers.kind == ServersReply::Kind::Details) {
        const ServerDetails& details = servers.details;
        // The domain is the fifth line; the count is tested first because at(4) needs it.
        check(lines.size() >= 5 && details.xmppDomain == lines.at(4));
        check(ServerAddress::isHost(details.imgDomain) && ServerAddress::isPort(details.imgPort)
            && ServerAddress::isHost(details.archiveDomain) && ServerAddress::isPort(details.archivePort)
            && ServerAddress::isHost(details.xmppDomain));
    }
    // Holds in both directions: "failed" must give Failed, and "failed" with a newline after it
    // must not.
    check((servers.kind == ServersReply::Kind::Failed) == (text == QLatin1String("failed")));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    // Latin-1 turns each byte into one character, while UTF-8 joins sequences and replaces invalid
    // ones, so the same bytes give the parsers two different texts.
    exercise(QString::fromLatin1(bytes, length));
    exercise(QString::fromUtf8(bytes, length));
    return 0;
}
