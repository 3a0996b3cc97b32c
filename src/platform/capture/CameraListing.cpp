/*
 * Merges entries that reach the same camera by different routes into one visible camera. Entries
 * are told apart by token and grouped by equal moniker; preferred() picks the one that stands for
 * its group. Adding or removing an entry yields events only when that choice changes.
 */
#include "platform/capture/CameraListing.h"

#include "platform/capture/CaptureDevices.h"

#include <algorithm>

namespace {
bool throughPipeWire(const CameraListing::Entry& entry)
{
    return entry.route == QLatin1String(CaptureDevices::pipeWireRoute);
}
} // namespace

std::vector<CameraListing::Event> CameraListing::add(Entry entry)
{
    if (entryFor(entry.token))
        return {};
    const Entry* before = preferred(entry.moniker);
    // The token is kept because push_back() may move the entries and leave `before` dangling.
    const void* beforeToken = before ? before->token : nullptr;
    entries.push_back(std::move(entry));
    const Entry* after = preferred(entries.back().moniker);
    // A direct entry joining a PipeWire one changes nothing; the reverse order reports the
    // PipeWire entry as added, without a removal first.
    if (beforeToken && after->token == beforeToken)
        return {};
    return { Event { true, after->moniker } };
}

std::vector<CameraListing::Event> CameraListing::remove(const void* token)
{
    const auto found = std::find_if(
        entries.begin(), entries.end(), [&](const Entry& entry) { return entry.token == token; });
    if (found == entries.end())
        return {};
    const Entry* before = preferred(found->moniker);
    const bool wasPreferred = before && before->token == token;
    // Copied, since erase() ends the entry's life.
    const DeviceMoniker moniker = found->moniker;
    entries.erase(found);
    if (!wasPreferred)
        return {};
    std::vector<Event> events { Event { false, moniker } };
    // Another route to the camera may remain: its removal is then followed at once by an addition.
    if (const Entry* after = preferred(moniker))
        events.push_back(Event { true, after->moniker });
    return events;
}

// The pointer holds only until the next add() or remove().
const CameraListing::Entry* CameraListing::entryFor(const void* token) const
{
    const auto found = std::find_if(
        entries.begin(), entries.end(), [&](const Entry& entry) { return entry.token == token; });
    return found == entries.end() ? nullptr : &*found;
}

DeviceMonikerList CameraListing::cameras(const QString& kind) const
{
    DeviceMonikerList list;
    for (const Entry& entry : entries) {
        if (entry.moniker.kind != kind || list.contains(entry.moniker))
            continue;
        list.append(preferred(entry.moniker)->moniker);
    }
    return list;
}

const CameraListing::Entry* CameraListing::preferred(const DeviceMoniker& moniker) const
{
    const Entry* chosen = nullptr;
    for (const Entry& entry : entries) {
        if (!(entry.moniker == moniker))
            continue;
        // Among entries of the same route the earliest stays chosen.
        if (!chosen || (throughPipeWire(entry) && !throughPipeWire(*chosen)))
            chosen = &entry;
    }
    return chosen;
}
