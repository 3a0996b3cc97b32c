// Holds the sleep inhibitor while the station is signed in and online, and
// lets it go when it is not (or when the guard goes, on quitting). Main thread.
#pragma once

#include <QObject>

class SettingsStore;
class SleepInhibitor;
class StationPresence;

class SleepGuard : public QObject {
    Q_OBJECT
public:
    SleepGuard(StationPresence& presence, SleepInhibitor& inhibitor, SettingsStore& settings);
    ~SleepGuard() override;

    // The reason the desktop shows for the inhibitor: it names the broadcast.
    QString reason() const;

private:
    StationPresence& presence;
    SleepInhibitor& inhibitor;
    SettingsStore& settings;

    void update();
};
