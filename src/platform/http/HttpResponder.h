// The way back to the client of one request: a handler answers at once or
// later. Main thread. Copies share one answer; only the first send counts.
// When the last copy goes without an answer, the client gets a 500; when the
// connection has gone meanwhile, sending does nothing.
#pragma once

#include "platform/http/HttpServerResponse.h"
#include "platform/http/HttpStream.h"

#include <functional>
#include <memory>

class HttpResponder {
public:
    HttpResponder() = default;
    struct Channel {
        // The connection's lifetime: once it is gone, nothing is sent.
        std::weak_ptr<void> owner;
        std::function<void(const HttpServerResponse&)> respond;
        std::function<bool()> isOpen;
        std::function<HttpStream(const HttpServerResponse&, HttpStream::Events)> stream;
    };
    explicit HttpResponder(Channel channel);

    void send(const HttpServerResponse& response) const;
    // Answers with a stream instead: `head` now (its body is not sent), parts
    // through the returned stream. Counts as the one answer; a closed stream
    // when the client has gone or asked with HEAD.
    HttpStream stream(const HttpServerResponse& head, HttpStream::Events events) const;
    // Whether the client can still receive an answer.
    bool isOpen() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
};
