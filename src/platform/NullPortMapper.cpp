/*
 * A port mapper that maps nothing: starting and stopping only flip a flag, and both addresses are
 * empty.
 */
#include "platform/NullPortMapper.h"

namespace {
class UnmappedPort : public PortMapping {
public:
    explicit UnmappedPort(int port)
        : port(port)
    {
    }
    Status status() const override { return Status::Unmapped; }
    int localPort() const override { return port; }
    int externalPort() const override { return 0; }

private:
    int port;
};
} // namespace

void NullPortMapper::setEvents(Events) { }

void NullPortMapper::start() { running = true; }

void NullPortMapper::stopAndWait() { running = false; }

bool NullPortMapper::isRunning() const { return running; }

PortMapping* NullPortMapper::addTcpMapping(int localPort, int)
{
    // The mapper keeps ownership; the caller gets a plain pointer.
    mappings.push_back(std::make_unique<UnmappedPort>(localPort));
    return mappings.back().get();
}

// The entry stays in `mappings`, so the caller's pointer remains valid after removal.
void NullPortMapper::removeMapping(PortMapping*) { }

QString NullPortMapper::externalIPAddress() const { return {}; }

QString NullPortMapper::localIPAddress() const { return {}; }
