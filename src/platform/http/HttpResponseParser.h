// Reads the answer to one request from the bytes of a client connection, over
// the http-parser library: status, headers and body however it is framed (a
// length, chunks, or until the server closes), passing over interim 1xx
// answers. Any thread; owned by its connection (or a test). Pure: no sockets.
#pragma once

#include "platform/http/HttpClient.h"
#include "platform/http/HttpHeaderLines.h"

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

struct http_parser;

class HttpResponseParser {
public:
    // Answers to uploads are a word or two; a larger one is refused.
    static constexpr qint64 maxBodyBytes = HttpClient::maxUploadAnswerBytes;
    enum class State { NeedMore, Complete, Failed };

    HttpResponseParser();
    ~HttpResponseParser();
    HttpResponseParser(const HttpResponseParser&) = delete;
    HttpResponseParser& operator=(const HttpResponseParser&) = delete;

    // Ready for the answer to the next request.
    void reset();
    // Reads from `data` and returns how many bytes it used: less than given
    // when bytes follow the end of the answer. Reads nothing once the answer
    // is complete or has failed.
    std::size_t feed(const char* data, std::size_t size);
    // The server closed the connection: an answer that runs until then is complete.
    void finish();

    State state() const { return current; }
    // Whether any byte of an answer has arrived.
    bool started() const { return begun; }
    int status() const { return statusCode; }
    // The first header of that name (any case), or empty.
    QByteArray header(const QByteArray& name) const;
    const QByteArray& body() const { return content; }
    // Whether the connection may carry another request after this answer.
    bool keepAlive() const { return reusable; }
    QByteArray errorText() const { return failure; }

private:
    struct Callbacks;
    std::unique_ptr<http_parser> parser;
    State current = State::NeedMore;
    bool begun = false;
    int statusCode = 0;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    HttpHeaderLines headerLines;
    QByteArray content;
    bool reusable = false;
    QByteArray failure;

    void startMessage();
    void fail(const QByteArray& text);
    std::size_t execute(const char* data, std::size_t size);
};
