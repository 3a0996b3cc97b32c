// The router port mapper seam (UPnP IGD and NAT-PMP). Main thread API; the
// work runs on a thread of its own and the events arrive on the main thread.
#pragma once

#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

class PortMapping {
public:
    enum class Status { Unmapped = 0, Trying = 1, Mapped = 2 };
    virtual ~PortMapping() = default;
    virtual Status status() const = 0;
    virtual int localPort() const = 0;
    virtual int externalPort() const = 0;
};

// A status change travels on the bus with the mapping as its payload.
Q_DECLARE_METATYPE(PortMapping*)

class PortMapper {
public:
    struct Events {
        std::function<void()> didStartWork;
        std::function<void()> didFinishWork;
        std::function<void(PortMapping&)> mappingDidChange;
    };
    virtual ~PortMapper() = default;

    virtual void setEvents(Events events) = 0;
    virtual void start() = 0;
    // Withdraws this run's mappings and returns once the worker has stopped.
    virtual void stopAndWait() = 0;
    virtual bool isRunning() const = 0;
    // The mapper owns its mappings; a removed mapping stays valid until the
    // mapper is destroyed.
    virtual PortMapping* addTcpMapping(int localPort, int desiredExternalPort) = 0;
    virtual void removeMapping(PortMapping* mapping) = 0;
    virtual QString externalIPAddress() const = 0;
    virtual QString localIPAddress() const = 0;
    // False for a mapper that knows no router protocol (the station runs with port mapping off).
    virtual bool mapsPorts() const { return true; }
};
