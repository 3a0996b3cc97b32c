// A router protocol whose answers the test sets, recording every call.
// Safe to use from the port mapper's worker thread while the test reads it.
#pragma once

#include "platform/portmap/RouterProtocol.h"

#include <QMutex>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class FakeRouterProtocol : public RouterProtocol {
public:
    explicit FakeRouterProtocol(QString protocolName)
        : protocolName(std::move(protocolName))
    {
    }

    // What the router does; set before use or under the test's control.
    struct Behaviour {
        bool present = true;
        bool refusesForwards = false;
        // A port other than the one asked for, or 0 for the one asked for.
        int grantedPort = 0;
        // The lifetime granted; none for the one asked for.
        std::optional<std::chrono::seconds> grantedLifetime;
        QString external = QStringLiteral("203.0.113.7");
        QString local = QStringLiteral("192.168.1.20");
    };
    void setBehaviour(const Behaviour& value)
    {
        QMutexLocker lock(&mutex);
        behaviour = value;
    }
    Behaviour currentBehaviour() const
    {
        QMutexLocker lock(&mutex);
        return behaviour;
    }
    QStringList calls() const
    {
        QMutexLocker lock(&mutex);
        return callLog;
    }
    void clearCalls()
    {
        QMutexLocker lock(&mutex);
        callLog.clear();
    }

    QString name() const override { return protocolName; }
    // Runs inside every discover(), on the worker thread, without the fake's lock:
    // a router that takes its time to answer.
    void setWhileDiscovering(std::function<void()> hook)
    {
        QMutexLocker lock(&mutex);
        whileDiscovering = std::move(hook);
    }
    bool discover() override
    {
        std::function<void()> hook;
        {
            QMutexLocker lock(&mutex);
            callLog << QStringLiteral("discover");
            hook = whileDiscovering;
        }
        if (hook)
            hook();
        QMutexLocker lock(&mutex);
        found = behaviour.present;
        return found;
    }
    QString externalAddress() const override
    {
        QMutexLocker lock(&mutex);
        return found ? behaviour.external : QString();
    }
    QString localAddress() const override
    {
        QMutexLocker lock(&mutex);
        return found ? behaviour.local : QString();
    }
    std::optional<Lease> addTcpMapping(
        int localPort, int externalPort, std::chrono::seconds lifetime) override
    {
        QMutexLocker lock(&mutex);
        callLog << QStringLiteral("add %1->%2 %3s").arg(externalPort).arg(localPort).arg(lifetime.count());
        if (!found || behaviour.refusesForwards)
            return std::nullopt;
        Lease lease;
        lease.externalPort = behaviour.grantedPort ? behaviour.grantedPort : externalPort;
        lease.lifetime = behaviour.grantedLifetime.value_or(lifetime);
        return lease;
    }
    bool removeTcpMapping(int localPort, int externalPort) override
    {
        QMutexLocker lock(&mutex);
        callLog << QStringLiteral("remove %1->%2").arg(externalPort).arg(localPort);
        return found;
    }

private:
    const QString protocolName;
    mutable QMutex mutex;
    Behaviour behaviour;
    bool found = false;
    QStringList callLog;
    std::function<void()> whileDiscovering;
};
