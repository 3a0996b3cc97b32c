/*
 * Carries out the one-answer rule through a record that copies of a responder share: whichever
 * call first sets its sent flag reaches the connection's channel, and the record's destructor
 * answers 500 if none did.
 */
#include "platform/http/HttpResponder.h"

struct HttpResponder::Shared {
    Channel channel;
    bool sent = false;

    bool connected() const { return !channel.owner.expired(); }

    ~Shared()
    {
        if (!sent && connected())
            channel.respond(HttpServerResponse::error(500));
    }
};

HttpResponder::HttpResponder(Channel channel)
    : shared(std::make_shared<Shared>())
{
    shared->channel = std::move(channel);
}

void HttpResponder::send(const HttpServerResponse& response) const
{
    if (!shared || shared->sent)
        return;
    shared->sent = true;
    if (shared->connected())
        shared->channel.respond(response);
}

HttpStream HttpResponder::stream(const HttpServerResponse& head, HttpStream::Events events) const
{
    if (!shared || shared->sent)
        return {};
    // Set before the owner is checked, so an answer that finds the connection gone, or gets a
    // closed stream back, still counts and no 500 follows.
    shared->sent = true;
    if (!shared->connected() || !shared->channel.stream)
        return {};
    return shared->channel.stream(head, std::move(events));
}

bool HttpResponder::isOpen() const
{
    return shared && !shared->sent && shared->connected() && shared->channel.isOpen();
}
