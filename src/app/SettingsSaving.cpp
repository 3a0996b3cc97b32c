/*
 * Reacts to the save outcomes the store reports: a failure starts a repeating flush, a success
 * drops that timer, and either one posts the settings status on the bus. The quit path does not
 * use the scheduler: it flushes directly and blocks between tries.
 */
#include "app/SettingsSaving.h"

#include "app/HealthProbes.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

#include <QThread>

SettingsSaving::SettingsSaving(SettingsStore& settings, NotificationBus& bus, Scheduler& scheduler)
    : settings(settings)
    , bus(bus)
    , scheduler(scheduler)
{
    settings.onSaveOutcome(this, [this] { outcomeChanged(); });
}

SettingsSaving::~SettingsSaving()
{
    // The callback captures this, so it is taken out before the object is gone.
    settings.onSaveOutcome(nullptr, nullptr);
}

bool SettingsSaving::saveAtQuit(const Wait& wait)
{
    if (settings.flush())
        return true;
    Log::error(QStringLiteral("SettingsSaving: saveAtQuit: could not save %1 at quit (%2); trying again")
                   .arg(settings.filePath(), settings.saveProblem()));
    // The first flush is not counted here: with quitRetries at 3 there are 4 tries and at most 300
    // ms of waiting, and attempt 1 is logged as try 2.
    for (int attempt = 1; attempt <= quitRetries; ++attempt) {
        wait(quitRetryWait);
        if (settings.flush()) {
            Log::warning(QStringLiteral("SettingsSaving: saveAtQuit: saved %1 at quit, on try %2")
                             .arg(settings.filePath())
                             .arg(attempt + 1));
            return true;
        }
    }
    Log::error(
        QStringLiteral("SettingsSaving: saveAtQuit: could not save %1 at quit after %2 tries (%3); the "
                       "changes since its last save are lost")
            .arg(settings.filePath())
            .arg(quitRetries + 1)
            .arg(settings.saveProblem()));
    return false;
}

void SettingsSaving::sleepFor(std::chrono::milliseconds time)
{
    QThread::msleep(static_cast<unsigned long>(time.count()));
}

void SettingsSaving::outcomeChanged()
{
    const bool failed = !settings.saveProblem().isEmpty();
    // A further failure keeps the running timer, so a failed retry does not start the interval
    // anew.
    if (!failed)
        retry.reset();
    else if (!retry)
        // The store logs the first failure and the first save that works again.
        retry = scheduler.repeating(retryInterval, [this] { this->settings.flush(); });
    HealthProbes::postSettingsStatus(bus, settings, failed ? int(retryInterval.count()) : 0);
}
