// The port mapper's decisions, apart from its thread and its clock: which
// router protocol to use (NAT-PMP before UPnP), which forwards to make, renew
// and withdraw. Worker thread only; owned by RouterPortMapper.
#pragma once

#include "platform/portmap/PortMapper.h"
#include "platform/portmap/RouterProtocol.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class PortMapperEngine {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Update {
        int id = 0;
        PortMapping::Status status = PortMapping::Status::Trying;
        int externalPort = 0;
    };
    // The addresses as now known, and the forwards whose state changed since
    // the previous report.
    struct Report {
        QString externalAddress;
        QString localAddress;
        std::vector<Update> updates;
    };

    // `protocols` in order of preference; `lifetime` is asked for each forward.
    PortMapperEngine(std::vector<std::unique_ptr<RouterProtocol>> protocols, std::chrono::seconds lifetime);

    void want(int id, int localPort, int desiredExternalPort);
    void unwant(int id);

    // Looks for the router afresh and makes every wanted forward again.
    Report discoverAndMap(TimePoint now);
    // Makes the wanted forwards not made yet and withdraws the unwanted ones;
    // looks for the router again first when none was found before.
    Report sync(TimePoint now);
    // Renews the forwards whose renewal is due; false when one failed.
    bool renewDue(TimePoint now);
    std::optional<TimePoint> nextRenewal() const;
    // Withdraws every forward made so far.
    Report withdrawAll();

private:
    enum class Presence { Unknown, Found, Missing };
    struct Protocol {
        std::unique_ptr<RouterProtocol> client;
        Presence presence = Presence::Unknown;
    };
    struct Record {
        int id = 0;
        int localPort = 0;
        int desiredExternalPort = 0;
        int externalPort = 0;
        PortMapping::Status status = PortMapping::Status::Trying;
        PortMapping::Status reportedStatus = PortMapping::Status::Trying;
        int reportedExternalPort = 0;
        bool wanted = true;
        Protocol* madeBy = nullptr;
        std::optional<TimePoint> renewAt;
    };
    std::vector<Protocol> protocols;
    std::vector<Record> records;
    std::chrono::seconds lifetime;

    bool isFound(Protocol& protocol);
    Protocol* firstFound();
    void map(Record& record, TimePoint now);
    bool tryMap(Record& record, Protocol& protocol, int externalPort, TimePoint now);
    void withdraw(Record& record);
    Report report();
};
