/*
 * Ties the sleep inhibitor to the station's presence, deciding anew at each change signal.
 */
#include "app/SleepGuard.h"

#include "app/StationPresence.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"
#include "platform/SleepInhibitor.h"

SleepGuard::SleepGuard(StationPresence& presence, SleepInhibitor& inhibitor, SettingsStore& settings)
    : presence(presence)
    , inhibitor(inhibitor)
    , settings(settings)
{
    connect(&presence, &StationPresence::changed, this, &SleepGuard::update);
    // The station may already be online when the guard is made, with no change signal to follow.
    update();
}

SleepGuard::~SleepGuard()
{
    inhibitor.release();
}

QString SleepGuard::reason() const
{
    return tr("Broadcasting the webcam \"%1\"").arg(settings.text(Keys::SETTS_CAM_NAME));
}

void SleepGuard::update()
{
    // The reason is rebuilt here, so a renamed camera appears at the next update while online.
    if (presence.signedIn() && presence.online())
        inhibitor.hold(reason());
    else
        inhibitor.release();
}
