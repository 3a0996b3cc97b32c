// A port mapper whose mappings, addresses and events the test controls.
// Records every call. Main thread.
#pragma once

#include "platform/portmap/PortMapper.h"

#include <QStringList>

#include <memory>
#include <vector>

// Plays a port mapper without a router. A new mapping stays at Trying until the test calls
// finishWork(), which sets the status and runs the event handlers directly, before it returns. The
// mapper owns the mappings and keeps them after removal, so a test can still examine them.
// Starting, stopping, adding and removing go as text into one list, which shows their order and
// ports.
class FakePortMapping : public PortMapping {
public:
    FakePortMapping(int local, int external)
        : local(local)
        , external(external)
    {
    }
    Status status() const override { return state; }
    int localPort() const override { return local; }
    int externalPort() const override { return external; }

    int local;
    int external;
    Status state = Status::Trying;
};

class FakePortMapper : public PortMapper {
public:
    void setEvents(Events value) override { events = std::move(value); }
    void start() override
    {
        running = true;
        calls << QStringLiteral("start");
    }
    void stopAndWait() override
    {
        running = false;
        calls << QStringLiteral("stopAndWait");
    }
    bool isRunning() const override { return running; }
    PortMapping* addTcpMapping(int localPort, int desiredExternalPort) override
    {
        // Local port 8080 with desired port 80 is logged as "add 8080 80".
        calls << QStringLiteral("add %1 %2").arg(localPort).arg(desiredExternalPort);
        mappings.push_back(std::make_unique<FakePortMapping>(localPort, desiredExternalPort));
        // The vector holds pointers, so its growth moves those and not the mappings; addresses
        // handed out earlier stay valid.
        return mappings.back().get();
    }
    void removeMapping(PortMapping* mapping) override
    {
        calls << QStringLiteral("remove %1").arg(mapping->localPort());
        // The mapping stays in `mappings` as well, so lastMapping() can still return one that was
        // removed.
        removed.push_back(mapping);
    }
    QString externalIPAddress() const override { return external; }
    QString localIPAddress() const override { return local; }
    bool mapsPorts() const override { return knowsProtocols; }

    // The latest mapping made, or null.
    FakePortMapping* lastMapping() const { return mappings.empty() ? nullptr : mappings.back().get(); }
    // Sets the status of a mapping and sends the change and finish events.
    void finishWork(FakePortMapping* mapping, PortMapping::Status status)
    {
        // Handlers are optional, and calling an empty std::function would throw.
        if (events.didStartWork)
            events.didStartWork();
        // A null mapping gives a round of work in which no mapping changed: only start and finish
        // are sent.
        if (mapping) {
            mapping->state = status;
            if (events.mappingDidChange)
                events.mappingDidChange(*mapping);
        }
        if (events.didFinishWork)
            events.didFinishWork();
    }

    Events events;
    QStringList calls;
    QString external;
    QString local;
    bool running = false;
    bool knowsProtocols = true;
    std::vector<std::unique_ptr<FakePortMapping>> mappings;
    std::vector<PortMapping*> removed;
};
