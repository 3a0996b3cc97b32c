/*
 * Runs the station program as a child process and gathers what it writes as text. start() begins
 * one long-lived run whose merged output piles up in `outputText`; waitForLine(), signal() and
 * waitForFinished() then work on that run and do no harm when there is none. runToEnd() stands
 * apart: it has a process of its own and keeps standard output and error separate.
 */
#include "StationBinary.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <csignal>

StationBinary::StationBinary(const QString& settingsFile, const QString& logDirectory)
    : settingsFile(settingsFile)
    , logDirectory(logDirectory)
{
}

StationBinary::~StationBinary()
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
}

QString StationBinary::binaryPath()
{
    // A folder given in the environment at run time wins over the one compiled in.
    QString binaryDirectory = qEnvironmentVariable("ZELVANOR_BINARY_DIR");
    if (binaryDirectory.isEmpty())
        binaryDirectory = QStringLiteral(ZELVANOR_BINARY_DIR);
    return binaryDirectory + QStringLiteral("/zelvanor");
}

StationBinary::Run StationBinary::runToEnd(const QStringList& arguments, int timeoutMs,
    const QProcessEnvironment& environment, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(binaryPath(), arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    Run result;
    // Also false when the program could not be started. Either way the result keeps status -1 and
    // empty output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QProcessEnvironment StationBinary::noDesktop()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString nowhere = QStringLiteral("unix:path=/nonexistent/zelvanor-test-bus");
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), nowhere);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), nowhere);
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    return environment;
}

bool StationBinary::start(const QStringList& extraArguments)
{
    QProcessEnvironment environment = noDesktop();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Cleared so that waitForLine() cannot match a line of an earlier run.
    outputText.clear();
    process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments { QStringLiteral("--settings"), settingsFile, QStringLiteral("--log-dir"),
        logDirectory, QStringLiteral("--service-host"), QStringLiteral("127.0.0.1:1") };
    if (!portMapping)
        arguments << QStringLiteral("--no-port-mapping");
    if (!logLevel.isEmpty())
        arguments << QStringLiteral("--log-level") << logLevel;
    process->start(binaryPath(), arguments + extraArguments);
    return process->waitForStarted(10000);
}

void StationBinary::readAvailable()
{
    outputText += QString::fromLocal8Bit(process->readAll());
}

bool StationBinary::waitForLine(const QString& text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (process) {
        readAvailable();
        // Only whole lines count.
        if (outputText.left(outputText.lastIndexOf(QLatin1Char('\n')) + 1).contains(text))
            return true;
        if (process->state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        // With 5000 ms left this waits 200, with 60 left it waits 60. A deadline that never
        // expires reports -1, which becomes 1 here, since waitForReadyRead(-1) would block without
        // end.
        process->waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 200)));
    }
    return false;
}

void StationBinary::signal(int signalNumber)
{
    // processId() is 0 once the program has ended, and kill() with 0 would signal the test's own
    // process group.
    if (process && process->state() == QProcess::Running)
        ::kill(pid_t(process->processId()), signalNumber);
}

bool StationBinary::waitForFinished(int timeoutMs)
{
    if (!process)
        return true;
    // QProcess::waitForFinished() returns false for a process that has already ended, so the state
    // is asked first.
    const bool finished = process->state() == QProcess::NotRunning || process->waitForFinished(timeoutMs);
    readAvailable();
    return finished;
}

bool StationBinary::exitedNormally() const
{
    return process && process->state() == QProcess::NotRunning
        && process->exitStatus() == QProcess::NormalExit;
}

// The code means something only when exitedNormally() is true; -1 stands for no run at all.
int StationBinary::exitCode() const
{
    return process ? process->exitCode() : -1;
}
