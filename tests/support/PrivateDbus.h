// A dbus-daemon of the test's own, with an open policy and no service
// activation (nothing of this machine can answer on it), and connections to
// it. Main thread; owned by the test; the daemon ends with it.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class PrivateDbus {
public:
    PrivateDbus();
    ~PrivateDbus();

    // False when the daemon could not be started; `error()` says why.
    bool start();
    QString address() const { return busAddress; }
    QString error() const { return failure; }
    // A new connection of its own, named `name` inside this process.
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir directory;
    std::unique_ptr<QProcess> daemon;
    QString busAddress;
    QString failure;
    QStringList connectionNames;
};
