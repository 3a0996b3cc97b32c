// Turns the bytes of one connection into requests, one at a time, over the
// http-parser library, with limits for hostile clients. Any thread; owned by
// its connection (or a test). Pure: no sockets, no clock.
#pragma once

#include "platform/http/HttpHeaderLines.h"
#include "platform/http/HttpServerRequest.h"

#include <QByteArray>

#include <cstddef>
#include <memory>

struct http_parser;

class HttpRequestParser {
public:
    struct Limits {
        std::size_t maxHeadBytes = 8 * 1024;
        qint64 maxBodyBytes = 64 * 1024;
    };
    enum class State { NeedMore, RequestReady, Failed };
    // How far the request being read has come.
    enum class Progress { Nothing, Head, Body };

    explicit HttpRequestParser(Limits limits);
    ~HttpRequestParser();
    HttpRequestParser(const HttpRequestParser&) = delete;
    HttpRequestParser& operator=(const HttpRequestParser&) = delete;

    // Reads from `data` and returns how many bytes it used. Stops after the
    // first complete request (RequestReady) or at an error (Failed); in
    // those states it reads nothing until takeRequest().
    std::size_t feed(const char* data, std::size_t size);
    State state() const { return current; }
    Progress progress() const;
    // The client announced "Expect: 100-continue" for a body within the limit
    // and the body has not begun; true once per request.
    bool takeContinueRequest();
    // After RequestReady: the request; the parser is ready for the next one.
    HttpServerRequest takeRequest();
    // After Failed: the status to answer with (400, 413, 431) and why.
    int errorStatus() const { return failureStatus; }
    QByteArray errorText() const { return failureText; }

private:
    struct Callbacks;
    Limits limits;
    std::unique_ptr<http_parser> parser;
    State current = State::NeedMore;
    HttpServerRequest building;
    HttpHeaderLines headerLines;
    bool headComplete = false;
    bool continueWanted = false;
    std::size_t headBytes = 0;
    int failureStatus = 0;
    QByteArray failureText;

    void resetMessage();
    void fail(int status, const QByteArray& text);
    std::size_t execute(const char* data, std::size_t size);
};
