// A frame source's promise of one JPEG to one consumer. Dropping or replacing
// it before the JPEG arrives cancels the grab and detaches the handler.
// Main thread; owned by the consumer that asked.
#pragma once

#include <memory>

class FrameSource;

class FrameRequest {
public:
    FrameRequest() = default;
    ~FrameRequest() { cancel(); }
    FrameRequest(FrameRequest&& other) noexcept = default;
    FrameRequest& operator=(FrameRequest&& other) noexcept
    {
        if (this != &other) {
            cancel();
            grab = std::move(other.grab);
            ticket = other.ticket;
        }
        return *this;
    }
    FrameRequest(const FrameRequest&) = delete;
    FrameRequest& operator=(const FrameRequest&) = delete;

    // Whether the JPEG is still to come to this request's handler.
    bool pending() const;
    void cancel();

private:
    friend class FrameSource;
    struct Grab;
    FrameRequest(std::weak_ptr<Grab> grab, unsigned ticket)
        : grab(std::move(grab))
        , ticket(ticket)
    {
    }

    std::weak_ptr<Grab> grab;
    // A grab taken over by a later request of the same consumer belongs to
    // that one: the earlier request no longer cancels it.
    unsigned ticket = 0;
};
