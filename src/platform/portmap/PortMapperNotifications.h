// Sends the port mapper's three events over the notification bus, with the
// mapper as the sender and the changed mapping (a PortMapping*) as the payload
// of a status change. Main thread.
#pragma once

class NotificationBus;
class PortMapper;

namespace PortMapperNotifications {
// Replaces the mapper's events; both must outlive the mapper's last event.
void postOnBus(PortMapper& mapper, NotificationBus& bus);
} // namespace PortMapperNotifications
