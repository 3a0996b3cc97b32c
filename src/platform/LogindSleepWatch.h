// Follows logind's PrepareForSleep over a D-Bus connection (the system bus in
// the program) and tells the station on its bus: SYSTEM_WILL_SLEEP before the
// machine sleeps, SYSTEM_DID_WAKE once it is back, each with a log line.
// Nothing is released for the sleep: the station's parts look again after
// the wake. Where logind cannot be reached nothing is told. Main thread.
#pragma once

#include <QDBusConnection>
#include <QObject>

class NotificationBus;

class LogindSleepWatch : public QObject {
    Q_OBJECT
public:
    LogindSleepWatch(const QDBusConnection& connection, NotificationBus& bus);
    ~LogindSleepWatch() override;

    // Whether the signal is subscribed to.
    bool isWatching() const { return watching; }

private slots:
    void prepareForSleep(bool start);

private:
    QDBusConnection connection;
    NotificationBus& bus;
    bool watching = false;
};
