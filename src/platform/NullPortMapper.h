// A port mapper that maps nothing: every mapping stays unmapped and no event
// is ever sent. Used where no router mapping is wanted. Main thread; owned by
// its creator.
#pragma once

#include "platform/PortMapper.h"

#include <vector>

class NullPortMapper : public PortMapper {
public:
    void setEvents(Events events) override;
    void start() override;
    void stopAndWait() override;
    bool isRunning() const override;
    PortMapping* addTcpMapping(int localPort, int desiredExternalPort) override;
    void removeMapping(PortMapping* mapping) override;
    QString externalIPAddress() const override;
    QString localIPAddress() const override;

private:
    bool running = false;
    std::vector<std::unique_ptr<PortMapping>> mappings;
};
