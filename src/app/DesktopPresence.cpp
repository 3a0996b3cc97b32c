#include "app/DesktopPresence.h"

#include "app/SleepGuard.h"
#include "app/StationPresence.h"
#include "platform/LogindInhibitor.h"

#include <QDBusConnection>

DesktopPresence::DesktopPresence(SettingsStore& settings, NotificationBus& bus, std::function<bool()> broadcasting)
    : state(std::make_unique<StationPresence>(bus, std::move(broadcasting)))
    , inhibitor(std::make_unique<LogindInhibitor>(QDBusConnection::systemBus()))
    , sleepGuard(std::make_unique<SleepGuard>(*state, *inhibitor, settings))
{
}

// The guard lets the inhibitor go before either is destroyed.
DesktopPresence::~DesktopPresence() = default;
