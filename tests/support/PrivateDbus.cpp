/*
 * Writes a bus configuration into a temporary directory, runs dbus-daemon with it and reads the
 * bus address from the daemon's output. connect() needs that address, so start() must have
 * succeeded first. Each connection name is remembered, and the destructor disconnects them all
 * before it kills the daemon.
 */
#include "PrivateDbus.h"

#include <QFile>

namespace {
// start() puts the temporary directory in place of %1, so the socket is created there.
const char* const policy = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

PrivateDbus::PrivateDbus() = default;

PrivateDbus::~PrivateDbus()
{
    for (const QString& name : connectionNames)
        QDBusConnection::disconnectFromBus(name);
    if (daemon) {
        daemon->kill();
        daemon->waitForFinished(5000);
    }
}

bool PrivateDbus::start()
{
    const QString configPath = directory.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        failure = config.errorString();
        return false;
    }
    config.write(QString::fromLatin1(policy).arg(directory.path()).toUtf8());
    config.close();
    daemon = std::make_unique<QProcess>();
    daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without forking, the process held here is the daemon itself, which kill() can then reach.
    // The address goes to standard output, while error output is forwarded to the test's own.
    daemon->start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1") });
    if (!daemon->waitForStarted(5000)) {
        failure = QStringLiteral("dbus-daemon cannot be run: ") + daemon->errorString();
        return false;
    }
    // The address may arrive in pieces, so this waits for a full line, up to 10 seconds for each
    // piece.
    while (!daemon->canReadLine()) {
        if (!daemon->waitForReadyRead(10000)) {
            failure = QStringLiteral("dbus-daemon printed no address");
            return false;
        }
    }
    busAddress = QString::fromUtf8(daemon->readLine()).trimmed();
    return !busAddress.isEmpty();
}

QDBusConnection PrivateDbus::connect(const QString& name)
{
    // Names must differ within the process: Qt returns the existing connection for a name already
    // in use.
    connectionNames << name;
    return QDBusConnection::connectToBus(busAddress, name);
}
