#include "app/DesktopPresence.h"

#include "app/AppWindows.h"
#include "app/OutageNotices.h"
#include "app/SleepGuard.h"
#include "app/StationPresence.h"
#include "platform/FreedesktopNotifications.h"
#include "platform/LogindInhibitor.h"
#include "platform/Platform.h"

#include <QDBusConnection>
#include <QGuiApplication>

DesktopPresence::DesktopPresence(
    const Platform& platform, const AppWindows& windows, std::function<bool()> broadcasting, bool paused)
    : state(std::make_unique<StationPresence>(platform.bus, std::move(broadcasting), paused))
    , inhibitor(std::make_unique<LogindInhibitor>(QDBusConnection::systemBus()))
    , sleepGuard(std::make_unique<SleepGuard>(*state, *inhibitor, platform.settings))
    , notifications(std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus()))
{
    // The status panel tells of the outage; it counts as shown while the
    // user is at the station's windows. No window tells of a lost camera.
    auto shownInWindow = [&windows](OutageNotices::Alert alert) {
        return alert == OutageNotices::Alert::Offline && windows.statusPanelVisible()
            && QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    notices = std::make_unique<OutageNotices>(*state, *notifications, platform.scheduler, shownInWindow);
}

// The guard lets the inhibitor go before either is destroyed.
DesktopPresence::~DesktopPresence() = default;
