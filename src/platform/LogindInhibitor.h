// The sleep inhibitor of logind: Inhibit("sleep:idle", mode "block") over a
// D-Bus connection (the system bus in the program), held as long as the file
// descriptor it answers stays open. Asks asynchronously; where logind cannot
// be reached it logs one line per run and holds nothing. Main thread.
#pragma once

#include "platform/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <memory>

class QDBusPendingCallWatcher;

class LogindInhibitor : public QObject, public SleepInhibitor {
    Q_OBJECT
public:
    explicit LogindInhibitor(const QDBusConnection& bus);
    // Closing the descriptor releases the inhibitor; a question still in
    // flight is dropped, and so is the descriptor its answer brings.
    ~LogindInhibitor() override;

    void hold(const QString& reason) override;
    void release() override;
    bool isHeld() const { return lock.isValid(); }

signals:
    void heldChanged(bool held);

private:
    QDBusConnection bus;
    std::unique_ptr<QDBusPendingCallWatcher> pending;
    QDBusUnixFileDescriptor lock;
    bool wanted = false;
    bool warned = false;

    void answered();
    void warnUnreachable(const QString& why);
};
