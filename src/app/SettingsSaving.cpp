#include "app/SettingsSaving.h"

#include "app/HealthProbes.h"
#include "platform/SettingsStore.h"

SettingsSaving::SettingsSaving(SettingsStore& settings, NotificationBus& bus, Scheduler& scheduler)
    : settings(settings)
    , bus(bus)
    , scheduler(scheduler)
{
    settings.onSaveOutcome(this, [this] { outcomeChanged(); });
}

SettingsSaving::~SettingsSaving()
{
    settings.onSaveOutcome(nullptr, nullptr);
}

void SettingsSaving::outcomeChanged()
{
    const bool failed = !settings.saveProblem().isEmpty();
    if (!failed)
        retry.reset();
    else if (!retry)
        // The store logs the first failure and the first save that works again.
        retry = scheduler.repeating(retryInterval, [this] { this->settings.flush(); });
    HealthProbes::postSettingsStatus(bus, settings, failed ? int(retryInterval.count()) : 0);
}
