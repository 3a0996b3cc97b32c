/*
 * Collects one HTTP answer from bytes fed in pieces: http-parser's callbacks fill in the status,
 * headers and body until the state becomes Complete or Failed. From then on feed() and finish() do
 * nothing until reset() prepares the next answer. The caller reports the end of the connection
 * with finish(), since an answer without a declared length is complete only then.
 */
#include "platform/http/HttpResponseParser.h"

#include <http_parser.h>

struct HttpResponseParser::Callbacks {
    static HttpResponseParser& self(http_parser* parser)
    {
        return *static_cast<HttpResponseParser*>(parser->data);
    }

    static int onMessageBegin(http_parser* parser)
    {
        self(parser).startMessage();
        return 0;
    }
    static int onHeaderField(http_parser* parser, const char* at, size_t length)
    {
        HttpResponseParser& me = self(parser);
        me.headerLines.nameAt(at, length, me.headers);
        return 0;
    }
    static int onHeaderValue(http_parser* parser, const char* at, size_t length)
    {
        self(parser).headerLines.valueAt(at, length);
        return 0;
    }
    static int onHeadersComplete(http_parser* parser)
    {
        HttpResponseParser& me = self(parser);
        me.headerLines.end(me.headers);
        me.statusCode = static_cast<int>(parser->status_code);
        // A declared length over the limit fails before any of the body is kept. A chunked answer,
        // or one that runs to the end of the connection, declares none, so onBody counts as well.
        if ((parser->flags & F_CONTENTLENGTH)
            && parser->content_length > static_cast<uint64_t>(maxBodyBytes)) {
            me.fail(HttpClient::tooLargeDescription().toLatin1());
            return -1;
        }
        return 0;
    }
    static int onBody(http_parser* parser, const char* at, size_t length)
    {
        HttpResponseParser& me = self(parser);
        // Checked before appending, so the content never exceeds the limit; a body of exactly
        // maxBodyBytes passes.
        if (me.content.size() + static_cast<qint64>(length) > maxBodyBytes) {
            me.fail(HttpClient::tooLargeDescription().toLatin1());
            return -1;
        }
        me.content.append(at, static_cast<int>(length));
        return 0;
    }
    static int onMessageComplete(http_parser* parser)
    {
        HttpResponseParser& me = self(parser);
        // An interim answer (100 Continue and the like): the real one follows.
        if (me.statusCode >= 100 && me.statusCode < 200 && me.statusCode != 101)
            return 0;
        me.reusable = http_should_keep_alive(parser) != 0 && parser->upgrade == 0;
        me.current = State::Complete;
        // Pausing makes http-parser return here, so bytes after this answer are not parsed as
        // another one.
        http_parser_pause(parser, 1);
        return 0;
    }

    static const http_parser_settings& settings()
    {
        static const http_parser_settings table = [] {
            http_parser_settings s;
            http_parser_settings_init(&s);
            s.on_message_begin = &onMessageBegin;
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

HttpResponseParser::HttpResponseParser()
    : parser(std::make_unique<http_parser>())
{
    reset();
}

HttpResponseParser::~HttpResponseParser() = default;

void HttpResponseParser::reset()
{
    http_parser_init(parser.get(), HTTP_RESPONSE);
    // The callbacks receive only the http_parser and find their object through this pointer, so
    // the object must stay at its address.
    parser->data = this;
    current = State::NeedMore;
    begun = false;
    failure.clear();
    startMessage();
}

void HttpResponseParser::startMessage()
{
    statusCode = 0;
    headers.clear();
    headerLines.clear();
    content.clear();
    reusable = false;
}

void HttpResponseParser::fail(const QByteArray& text)
{
    current = State::Failed;
    failure = text;
}

std::size_t HttpResponseParser::execute(const char* data, std::size_t size)
{
    const std::size_t used = http_parser_execute(parser.get(), &Callbacks::settings(), data, size);
    const http_errno error = HTTP_PARSER_ERRNO(parser.get());
    // A callback has already settled the outcome. Its pause or -1 also shows up as a parser error,
    // which must not replace Complete or the more exact failure text.
    if (current != State::NeedMore)
        return used;
    if (error != HPE_OK && error != HPE_PAUSED)
        fail(QByteArray("The answer is not valid HTTP: ") + http_errno_description(error));
    else if (used < size)
        fail(QByteArrayLiteral("The answer is not valid HTTP"));
    return used;
}

std::size_t HttpResponseParser::feed(const char* data, std::size_t size)
{
    // Size zero must not get through: http-parser would take it as the end of the stream.
    if (current != State::NeedMore || size == 0)
        return 0;
    begun = true;
    // Stops at the end of the answer: what follows belongs to no request.
    return execute(data, size);
}

void HttpResponseParser::finish()
{
    if (current != State::NeedMore)
        return;
    // An empty read is the end of the stream to http-parser.
    execute(nullptr, 0);
    // Still undecided means no final answer had started: after a lone 100 Continue, begun is true
    // and the first text applies. A body cut short of its declared length has already failed in
    // execute().
    if (current == State::NeedMore)
        fail(begun ? QByteArrayLiteral("The server closed the connection before the whole answer")
                   : QByteArrayLiteral("The server closed the connection without an answer"));
    else if (current == State::Complete)
        reusable = false;
}

QByteArray HttpResponseParser::header(const QByteArray& name) const
{
    // With repeated headers the first one wins; a missing header gives an empty array.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}
