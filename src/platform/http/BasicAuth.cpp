/*
 * Turns an Authorization header value into a user and password, builds the answer that asks for
 * them, and compares secrets without stopping at the first difference; no state is kept between
 * calls.
 */
#include "platform/http/BasicAuth.h"

namespace BasicAuth {

std::optional<BasicCredentials> parse(const QByteArray& authorizationValue)
{
    const QByteArray value = authorizationValue.trimmed();
    const int space = value.indexOf(' ');
    if (space < 0 || value.left(space).compare("Basic", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray encoded = value.mid(space + 1).trimmed();
    if (encoded.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // The first colon splits, so a password may hold colons: "user:b:c" gives the password "b:c".
    // Either side may be empty.
    const int colon = decoded.decoded.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    return BasicCredentials { QString::fromUtf8(decoded.decoded.left(colon)),
        QString::fromUtf8(decoded.decoded.mid(colon + 1)) };
}

HttpServerResponse challenge(const QString& realm)
{
    QString quoted = realm;
    // A quote would end the quoted realm early, a backslash would start an escape and a line break
    // would end the header, so they are left out.
    quoted.remove(QLatin1Char('"'))
        .remove(QLatin1Char('\\'))
        .remove(QLatin1Char('\r'))
        .remove(QLatin1Char('\n'));
    HttpServerResponse response = HttpServerResponse::error(401);
    response.headers.emplace_back(
        QByteArrayLiteral("WWW-Authenticate"), "Basic realm=\"" + quoted.toUtf8() + "\", charset=\"UTF-8\"");
    return response;
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Every byte of the longer text is visited whatever the contents.
    const int length = qMax(a.size(), b.size());
    // Seeded with the lengths because missing bytes count as 0: "a" against "a" plus a zero byte
    // differs only here, by 1 ^ 2 = 3.
    unsigned difference = static_cast<unsigned>(a.size() ^ b.size());
    for (int i = 0; i < length; ++i) {
        const unsigned char left = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char right = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned>(left ^ right);
    }
    return difference == 0;
}

} // namespace BasicAuth
