// The station's port mapper knowing no router protocol: every mapping ends
// unmapped, and its events still start the reachability checks. For tests
// that run a whole station without a router.
#pragma once

#include "platform/portmap/RouterPortMapper.h"

class NoRouterPortMapper : public RouterPortMapper {
public:
    NoRouterPortMapper()
        : RouterPortMapper(ProtocolList {})
    {
    }
};
