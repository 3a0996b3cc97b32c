// The operations MainController calls on the XMPP session. Main thread.
#pragma once

#include "service/ServerDetails.h"

class JabberApi {
public:
    virtual ~JabberApi() = default;
    virtual void setServerDetails(const ServerDetails& details) = 0;
    virtual void startJabber() = 0;
    virtual void goOnline() = 0;
    virtual void goOffline() = 0;
};
