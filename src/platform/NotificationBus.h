// Process-wide, name-based notification bus with synchronous delivery: every
// observer runs inside post(), on the poster's thread (always the main thread).
// Owned by main(); components get a reference.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

struct Notification {
    QString name;
    QVariant object;
    const void* sender = nullptr;
};

class NotificationBus {
public:
    using Handler = std::function<void(const Notification&)>;

    // `observer` identifies the registration for removeObserver(); `sender`,
    // when given, restricts delivery to posts made by that sender.
    void addObserver(
        const void* observer, const QString& name, Handler handler, const void* sender = nullptr);
    void removeObserver(const void* observer);
    void post(const QString& name, const QVariant& object = {}, const void* sender = nullptr);

private:
    struct Registration {
        const void* observer;
        QString name;
        const void* sender;
        Handler handler;
        bool removed = false;
    };
    std::vector<Registration> registrations;
    int postDepth = 0;
};
