/*
 * Passes a writer's calls on to the connection behind a stream, holding its owner for the length
 * of each call; once the owner is gone, calls do nothing.
 */
#include "platform/http/HttpStream.h"

HttpStream::HttpStream(std::weak_ptr<void> streamOwner, Sink* streamSink)
    : owner(std::move(streamOwner))
    , sink(streamSink)
{
}

bool HttpStream::isOpen() const
{
    // A default-made stream has no owner, so its null sink is never reached.
    const auto held = owner.lock();
    return held && sink->isStreaming();
}

void HttpStream::write(const QByteArray& head, const QByteArray& body) const
{
    if (const auto held = owner.lock())
        sink->streamWrite(head, body);
}

qint64 HttpStream::unsentBytes() const
{
    const auto held = owner.lock();
    return held && sink->isStreaming() ? sink->unsentBytes() : 0;
}

void HttpStream::close() const
{
    if (const auto held = owner.lock())
        sink->abort();
}
