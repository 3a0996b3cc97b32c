/*
 * Answers questions about a received request by searching its headers and splitting its target on
 * each call; nothing is cached.
 */
#include "platform/http/HttpServerRequest.h"

std::optional<QByteArray> HttpServerRequest::header(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

QByteArray HttpServerRequest::path() const
{
    // For "/a?b=1?c" the mark is 2: the path is "/a" and query() gives "b=1?c".
    const int mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray HttpServerRequest::query() const
{
    const int mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

std::optional<BasicCredentials> HttpServerRequest::basicCredentials() const
{
    const auto value = header("Authorization");
    if (!value)
        return std::nullopt;
    return BasicAuth::parse(*value);
}
