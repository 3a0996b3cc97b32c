// Desktop notifications through org.freedesktop.Notifications on a D-Bus
// connection (the session bus in the program). Asynchronous; without a
// notification daemon nothing happens. Main thread.
#pragma once

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

class FreedesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(const QDBusConnection& bus);
    // Answers still in flight are dropped.
    ~FreedesktopNotifications() override;

    void notify(const QString& topic, const QString& summary, const QString& body) override;

private:
    QDBusConnection bus;
    // The daemon's id of the last notice per topic, which the next one replaces.
    QHash<QString, uint> shown;
};
