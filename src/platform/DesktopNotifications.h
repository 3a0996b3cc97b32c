// Desktop notifications (the pop-ups of the desktop shell). Main thread.
#pragma once

#include <QString>

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // A notice on `topic` replaces the one shown before on the same topic.
    virtual void notify(const QString& topic, const QString& summary, const QString& body) = 0;
};
