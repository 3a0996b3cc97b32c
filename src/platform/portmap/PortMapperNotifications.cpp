#include "platform/portmap/PortMapperNotifications.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/portmap/PortMapper.h"

namespace PortMapperNotifications {

void postOnBus(PortMapper& mapper, NotificationBus& bus)
{
    const void* sender = &mapper;
    PortMapper::Events events;
    events.didStartWork
        = [&bus, sender] { bus.post(QString::fromLatin1(Keys::PORT_MAPPER_DID_START_WORK), {}, sender); };
    events.didFinishWork = [&bus, &mapper, sender] {
        bus.post(QString::fromLatin1(Keys::PORT_MAPPER_DID_FINISH_WORK), mapper.externalIPAddress(), sender);
    };
    events.mappingDidChange = [&bus, sender](PortMapping& mapping) {
        bus.post(QString::fromLatin1(Keys::PORT_MAPPING_DID_CHANGE), QVariant::fromValue(&mapping), sender);
    };
    mapper.setEvents(std::move(events));
}

} // namespace PortMapperNotifications
