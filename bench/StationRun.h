// What the benchmarks that run the real program share: a station service
// with a signed-in account, the settings file of that account with the test
// pattern camera, the program started on it without a keyring, and the count
// of live frames the service has received.
#pragma once

#include "StationServiceProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace StationRun {
// Starts `service` and signs an account in; the account's four fields, or
// empty (said on standard error) when either fails.
inline QStringList signedInAccount(StationServiceProcess& service)
{
    if (!service.start()) {
        std::fprintf(stderr, "station service: %s\n", qPrintable(service.error()));
        return {};
    }
    const QStringList account = service.registerAndSignIn(QStringLiteral("bench"), QStringLiteral("pw42"));
    if (account.size() != 4) {
        std::fprintf(stderr, "cannot sign in at the station service\n");
        return {};
    }
    return account;
}

inline int liveFrames(const StationServiceProcess& service)
{
    const QJsonArray stations = QJsonDocument::fromJson(service.get(QStringLiteral("/api/state")).body)
                                    .object()
                                    .value("stations")
                                    .toArray();
    return stations.isEmpty() ? 0
                              : stations.first().toObject().value("live").toObject().value("frames").toInt();
}

inline bool writeSettings(
    const QString& file, const StationServiceProcess& service, const QStringList& account)
{
    QProcess script;
    script.start(QStringLiteral(ZELVANOR_SOURCE_DIR "/scripts/station-settings"),
        { "--out", file, "--service-host", service.serviceHost(), "--user", "bench", "--password", "pw42",
            "--user-id", account.value(1), "--folder", account.value(2), "--camera-id", account.value(3),
            "--test-camera", "--xmpp-port", QString::number(service.ports().xmpp), "--xmpp-ca",
            service.caFile() });
    return script.waitForFinished(60000) && script.exitCode() == 0;
}

// Starts the program on `settings` with the test camera, offscreen, its
// output dropped. No keyring is asked: the password stays in memory for the run.
inline void start(QProcess& station, const QString& settings, const QString& logDirectory,
    const QStringList& extraArguments = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    station.setProcessEnvironment(environment);
    station.setStandardOutputFile(QProcess::nullDevice());
    station.setStandardErrorFile(QProcess::nullDevice());
    station.start(QStringLiteral(ZELVANOR_PROGRAM),
        QStringList { "--settings", settings, "--log-dir", logDirectory, "--test-camera" } + extraArguments);
}

// A viewer on the station's page: watching keeps the station broadcasting.
// Each call asks again once 5 s have passed since the last ask.
class Watching {
public:
    Watching(const StationServiceProcess& service, const QString& cameraId)
        : service(service)
        , watch(QStringLiteral("/api/watch?cam=%1").arg(cameraId))
    {
    }
    void operator()()
    {
        if (sinceWatch.isValid() && sinceWatch.elapsed() < 5000)
            return;
        service.get(watch);
        sinceWatch.start();
    }

private:
    const StationServiceProcess& service;
    const QString watch;
    QElapsedTimer sinceWatch;
};

// The CPU time of a process (all its threads, those ended too), in seconds;
// -1 when it cannot be read. The scheduler's own clock counts nanoseconds:
// /proc's utime + stime are whole 10 ms ticks, which for a process at 0.5 %
// of a core over 30 s is 15 of them, and the ratios of two such figures
// moved by a tenth from the rounding alone.
inline double cpuSeconds(qint64 pid)
{
    clockid_t clock {};
    timespec used {};
    if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) == 0 && clock_gettime(clock, &used) == 0)
        return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The resident memory of a process, in MB; -1 when it cannot be read.
inline double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}
} // namespace StationRun
