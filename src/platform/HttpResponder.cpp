/*
 * Lets copies of a responder share one pending answer, of which the first send wins. If the last
 * copy goes away unanswered, the client gets a 500 instead of waiting.
 */
#include "platform/HttpResponder.h"

#include "platform/HttpConnection.h"

#include <QPointer>

struct HttpResponder::Shared {
    QPointer<HttpConnection> connection;
    bool sent = false;

    ~Shared()
    {
        if (!sent && connection)
            connection->respond(HttpServerResponse::error(500));
    }
};

HttpResponder::HttpResponder(HttpConnection* connection)
    : shared(std::make_shared<Shared>())
{
    shared->connection = connection;
}

void HttpResponder::send(const HttpServerResponse& response) const
{
    if (!shared || shared->sent)
        return;
    // Set before responding, so a send made from within respond does nothing.
    shared->sent = true;
    if (shared->connection)
        shared->connection->respond(response);
}

bool HttpResponder::isOpen() const
{
    return shared && !shared->sent && shared->connection && shared->connection->isOpen();
}
