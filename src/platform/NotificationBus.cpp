#include "platform/NotificationBus.h"

#include <algorithm>

void NotificationBus::addObserver(
    const void* observer, const QString& name, Handler handler, const void* sender)
{
    registrations.push_back({ observer, name, sender, std::move(handler) });
}

void NotificationBus::removeObserver(const void* observer)
{
    for (auto& registration : registrations) {
        if (registration.observer == observer)
            registration.removed = true;
    }
    // While a post is delivering, entries are only marked so the loop's
    // indices stay valid; they are swept when the outermost post returns.
    if (postDepth == 0) {
        registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                [](const Registration& r) { return r.removed; }),
            registrations.end());
    }
}

void NotificationBus::post(const QString& name, const QVariant& object, const void* sender)
{
    const Notification notification { name, object, sender };
    ++postDepth;
    // Observers added during delivery see the next post, not this one.
    const std::size_t count = registrations.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (registrations[i].removed || registrations[i].name != name)
            continue;
        if (registrations[i].sender && registrations[i].sender != sender)
            continue;
        Handler handler = registrations[i].handler; // the handler may remove its own registration
        handler(notification);
    }
    if (--postDepth == 0) {
        registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                [](const Registration& r) { return r.removed; }),
            registrations.end());
    }
}
