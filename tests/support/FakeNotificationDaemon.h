// Stands in for the desktop's notification daemon on a test bus: records
// every Notify call and answers with a new id.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class FakeNotificationDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString appName;
        uint replacesId;
        QString summary, body;
        QVariantMap hints;
        uint id;
    };

    explicit FakeNotificationDaemon(const QDBusConnection& connection);
    // Takes the daemon's name and object path on the connection's bus.
    bool start();
    std::vector<Notice> notices;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);

private:
    QDBusConnection connection;
};
