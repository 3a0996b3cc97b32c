#include "platform/portmap/PortMapperEngine.h"

#include <algorithm>

using Status = PortMapping::Status;

PortMapperEngine::PortMapperEngine(
    std::vector<std::unique_ptr<RouterProtocol>> clients, std::chrono::seconds lifetime)
    : lifetime(lifetime)
{
    for (auto& client : clients)
        protocols.push_back(Protocol { std::move(client) });
}

void PortMapperEngine::want(int id, int localPort, int desiredExternalPort)
{
    Record record;
    record.id = id;
    record.localPort = localPort;
    record.desiredExternalPort = desiredExternalPort;
    record.externalPort = desiredExternalPort;
    // The reported values start equal to the current ones, so a new record causes no update until
    // its status or port changes.
    record.reportedExternalPort = desiredExternalPort;
    records.push_back(record);
}

void PortMapperEngine::unwant(int id)
{
    for (auto& record : records) {
        // The record has to stay until a later pass has withdrawn its forward and reported that.
        if (record.id == id)
            record.wanted = false;
    }
}

// Discovery is lazy: UPnP, which takes seconds, is only searched when
// NAT-PMP is missing or could not make a forward.
bool PortMapperEngine::isFound(Protocol& protocol)
{
    // The answer is remembered, so a missing protocol is not searched again until its presence is
    // reset to Unknown.
    if (protocol.presence == Presence::Unknown)
        protocol.presence = protocol.client->discover() ? Presence::Found : Presence::Missing;
    return protocol.presence == Presence::Found;
}

// Stops at the first protocol that answers and leaves the later ones unsearched.
PortMapperEngine::Protocol* PortMapperEngine::firstFound()
{
    for (auto& protocol : protocols) {
        if (isFound(protocol))
            return &protocol;
    }
    return nullptr;
}

// Changes the record on success only; map() and renewDue() decide what a failure means.
bool PortMapperEngine::tryMap(Record& record, Protocol& protocol, int externalPort, TimePoint now)
{
    if (!isFound(protocol))
        return false;
    const auto lease = protocol.client->addTcpMapping(record.localPort, externalPort, lifetime);
    if (!lease)
        return false;
    record.status = Status::Mapped;
    record.externalPort = lease->externalPort;
    record.madeBy = &protocol;
    record.renewAt.reset();
    // Renewing at half the lifetime leaves time before expiry: a lease of 3600 s is due after 1800
    // s. A lifetime of zero sets no renewal.
    if (lease->lifetime.count() > 0)
        record.renewAt = now + lease->lifetime / 2;
    return true;
}

void PortMapperEngine::map(Record& record, TimePoint now)
{
    // A forward made before is made again by the same protocol, so a router
    // reached both ways is not left with two forwards.
    Protocol* previous = record.status == Status::Mapped ? record.madeBy : nullptr;
    // Asks for the port the router granted last, which may differ from the desired one, so that
    // the external port stays the same if possible.
    if (previous && tryMap(record, *previous, record.externalPort, now))
        return;
    for (auto& protocol : protocols) {
        if (&protocol != previous && tryMap(record, protocol, record.desiredExternalPort, now))
            return;
    }
    record.status = Status::Unmapped;
    // Back to the desired port, so the report doesn't show a port that is no longer held.
    record.externalPort = record.desiredExternalPort;
    record.madeBy = nullptr;
    record.renewAt.reset();
}

void PortMapperEngine::withdraw(Record& record)
{
    // The outcome is not checked: the record counts as unmapped even if the router doesn't answer.
    if (record.status == Status::Mapped && record.madeBy)
        record.madeBy->client->removeTcpMapping(record.localPort, record.externalPort);
    record.status = Status::Unmapped;
    record.madeBy = nullptr;
    record.renewAt.reset();
}

PortMapperEngine::Report PortMapperEngine::discoverAndMap(TimePoint now)
{
    for (auto& protocol : protocols)
        protocol.presence = Presence::Unknown;
    // Searched even without records, so that the report can give the addresses.
    firstFound();
    for (auto& record : records) {
        if (record.wanted)
            map(record, now);
        else
            withdraw(record);
    }
    return report();
}

PortMapperEngine::Report PortMapperEngine::sync(TimePoint now)
{
    if (std::none_of(protocols.begin(), protocols.end(),
            [](const Protocol& protocol) { return protocol.presence == Presence::Found; })) {
        for (auto& protocol : protocols)
            protocol.presence = Presence::Unknown;
    }
    firstFound();
    for (auto& record : records) {
        if (!record.wanted)
            withdraw(record);
        else if (record.status != Status::Mapped)
            map(record, now);
    }
    return report();
}

bool PortMapperEngine::renewDue(TimePoint now)
{
    bool allRenewed = true;
    for (auto& record : records) {
        if (record.status != Status::Mapped || !record.renewAt || *record.renewAt > now)
            continue;
        // madeBy is set whenever the status is Mapped. On failure the record becomes Unmapped, so
        // the next sync() tries all protocols with the desired port. The change itself is reported
        // by that later call.
        if (!tryMap(record, *record.madeBy, record.externalPort, now)) {
            record.status = Status::Unmapped;
            record.madeBy = nullptr;
            record.renewAt.reset();
            allRenewed = false;
        }
    }
    return allRenewed;
}

std::optional<PortMapperEngine::TimePoint> PortMapperEngine::nextRenewal() const
{
    // Stays empty when no forward has a renewal time.
    std::optional<TimePoint> next;
    for (const auto& record : records) {
        if (record.renewAt && (!next || *record.renewAt < *next))
            next = record.renewAt;
    }
    return next;
}

PortMapperEngine::Report PortMapperEngine::withdrawAll()
{
    for (auto& record : records)
        withdraw(record);
    return report();
}

PortMapperEngine::Report PortMapperEngine::report()
{
    Report result;
    for (const auto& protocol : protocols) {
        if (protocol.presence == Presence::Found) {
            result.externalAddress = protocol.client->externalAddress();
            result.localAddress = protocol.client->localAddress();
            break;
        }
    }
    for (auto& record : records) {
        if (record.status == record.reportedStatus && record.externalPort == record.reportedExternalPort)
            continue;
        record.reportedStatus = record.status;
        record.reportedExternalPort = record.externalPort;
        result.updates.push_back(Update { record.id, record.status, record.externalPort });
    }
    // Withdrawn forwards that nobody wants are done with.
    records.erase(std::remove_if(records.begin(), records.end(),
                      [](const Record& record) { return !record.wanted && record.status != Status::Mapped; }),
        records.end());
    return result;
}
