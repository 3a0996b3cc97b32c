/*
 * Feeds raw bytes to http-parser, whose callbacks assemble one request, and cuts off heads and
 * bodies over their limits. Completion pauses the library, so pipelined bytes stay with the
 * caller, and takeRequest() must hand the request out before feed() reads on. Callbacks and feed()
 * share the current state; checks made after a callback act only while it is NeedMore, so the
 * first failure's status stands.
 */
#include "platform/http/HttpRequestParser.h"

#include <http_parser.h>

#include <algorithm>

struct HttpRequestParser::Callbacks {
    static HttpRequestParser& self(http_parser* parser)
    {
        return *static_cast<HttpRequestParser*>(parser->data);
    }

    static int onMessageBegin(http_parser* parser)
    {
        self(parser).resetMessage();
        return 0;
    }
    // A target that straddles two slices comes in several calls, so the pieces are appended.
    static int onUrl(http_parser* parser, const char* at, size_t length)
    {
        self(parser).building.target.append(at, static_cast<int>(length));
        return 0;
    }
    static int onHeaderField(http_parser* parser, const char* at, size_t length)
    {
        HttpRequestParser& me = self(parser);
        me.headerLines.nameAt(at, length, me.building.headers);
        return 0;
    }
    static int onHeaderValue(http_parser* parser, const char* at, size_t length)
    {
        self(parser).headerLines.valueAt(at, length);
        return 0;
    }
    static int onHeadersComplete(http_parser* parser)
    {
        HttpRequestParser& me = self(parser);
        me.headerLines.end(me.building.headers);
        me.headComplete = true;
        me.building.method = http_method_str(static_cast<http_method>(parser->method));
        // A declared length over the limit fails before any body is read, and ahead of the Expect
        // check, so no 100 Continue invites that body. A length equal to the limit passes.
        if ((parser->flags & F_CONTENTLENGTH)
            && parser->content_length > static_cast<uint64_t>(me.limits.maxBodyBytes)) {
            me.fail(413, QByteArrayLiteral("body too large"));
            return -1;
        }
        const auto expect = me.building.header("Expect");
        me.continueWanted = expect && expect->trimmed().compare("100-continue", Qt::CaseInsensitive) == 0;
        return 0;
    }
    static int onBody(http_parser* parser, const char* at, size_t length)
    {
        HttpRequestParser& me = self(parser);
        // A chunked body declares no length, so the sum is checked before each append: with the
        // default limit of 65536, 65000 stored bytes and a piece of 1000 fail.
        if (me.building.body.size() + static_cast<qint64>(length) > me.limits.maxBodyBytes) {
            me.fail(413, QByteArrayLiteral("body too large"));
            return -1;
        }
        me.continueWanted = false;
        me.building.body.append(at, static_cast<int>(length));
        return 0;
    }
    static int onMessageComplete(http_parser* parser)
    {
        HttpRequestParser& me = self(parser);
        // After an upgrade request the stream may no longer be HTTP, so the connection is not kept
        // for another request.
        me.building.keepAlive = http_should_keep_alive(parser) != 0 && parser->upgrade == 0;
        me.building.http10 = parser->http_major == 1 && parser->http_minor == 0;
        me.current = State::RequestReady;
        // Stop here: the next request waits until this one is answered.
        http_parser_pause(parser, 1);
        return 0;
    }

    static const http_parser_settings& settings()
    {
        static const http_parser_settings table = [] {
            http_parser_settings s;
            http_parser_settings_init(&s);
            s.on_message_begin = &onMessageBegin;
            s.on_url = &onUrl;
            s.on_header_field = &onHeaderField;
            s.on_header_value = &onHeaderValue;
            s.on_headers_complete = &onHeadersComplete;
            s.on_body = &onBody;
            s.on_message_complete = &onMessageComplete;
            return s;
        }();
        return table;
    }
};

HttpRequestParser::HttpRequestParser(Limits parserLimits)
    : limits(parserLimits)
    , parser(std::make_unique<http_parser>())
{
    http_parser_init(parser.get(), HTTP_REQUEST);
    parser->data = this;
}

HttpRequestParser::~HttpRequestParser() = default;

void HttpRequestParser::resetMessage()
{
    building = HttpServerRequest();
    headerLines.clear();
    headComplete = false;
    continueWanted = false;
}

void HttpRequestParser::fail(int status, const QByteArray& text)
{
    current = State::Failed;
    failureStatus = status;
    failureText = text;
}

std::size_t HttpRequestParser::execute(const char* data, std::size_t size)
{
    const std::size_t used = http_parser_execute(parser.get(), &Callbacks::settings(), data, size);
    const http_errno error = HTTP_PARSER_ERRNO(parser.get());
    // A callback that returned -1 leaves a library error too; testing the state keeps its 413 from
    // becoming a 400.
    if (current == State::NeedMore && error != HPE_OK && error != HPE_PAUSED)
        fail(400, http_errno_description(error));
    return used;
}

std::size_t HttpRequestParser::feed(const char* data, std::size_t size)
{
    std::size_t used = 0;
    while (current == State::NeedMore && used < size) {
        std::size_t slice = size - used;
        // Until the head is complete, hand over no more than its budget, so
        // an oversized head is caught however the bytes arrive.
        if (!headComplete)
            slice = std::min(slice, limits.maxHeadBytes - headBytes);
        const std::size_t done = execute(data + used, slice);
        // The slice that completes the head may already hold body bytes, so it is not counted.
        // With the default 8192 and 8000 counted, the next slice is at most 192 bytes; a head
        // still open after those gets 431.
        if (!headComplete && current == State::NeedMore)
            headBytes += done;
        used += done;
        if (current == State::NeedMore && !headComplete && headBytes >= limits.maxHeadBytes) {
            fail(431, QByteArrayLiteral("request head too large"));
        } else if (current == State::NeedMore && done < slice) {
            fail(400, QByteArrayLiteral("malformed request"));
        }
    }
    return used;
}

HttpRequestParser::Progress HttpRequestParser::progress() const
{
    // Tested first because headBytes stays 0 when the whole head came in one slice.
    if (headComplete)
        return Progress::Body;
    return headBytes > 0 ? Progress::Head : Progress::Nothing;
}

bool HttpRequestParser::takeContinueRequest()
{
    // A request that completed in the same feed, such as one with an empty body, is past NeedMore,
    // so no interim line goes out before its answer.
    const bool wanted = continueWanted && current == State::NeedMore;
    continueWanted = false;
    return wanted;
}

HttpServerRequest HttpRequestParser::takeRequest()
{
    HttpServerRequest request = std::move(building);
    resetMessage();
    headBytes = 0;
    current = State::NeedMore;
    // Still paused, the library would use no bytes, and feed() would report the next request as
    // malformed.
    http_parser_pause(parser.get(), 0);
    return request;
}
