// The built station program (build/zelvanor) as a real process for tests:
// offscreen, on a settings file and log folder of the test's own, with no
// router asked, no service reached (a closed loopback port) and no keyring
// nor logind (D-Bus addresses that lead nowhere), logging every line
// (--log-level debug) for the tests to read. Main thread; owned by the test.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class StationBinary {
public:
    // `settingsFile` and `logDirectory` are the test's; the file may be absent.
    StationBinary(const QString& settingsFile, const QString& logDirectory);
    // Kills a station still running.
    ~StationBinary();

    // Off unless asked: then the program asks for a router (a test's own network only).
    void setPortMapping(bool on) { portMapping = on; }
    // The --log-level given (default debug); empty: none, the program chooses.
    void setLogLevel(const QString& level) { logLevel = level; }
    // Starts the program; false when it could not be run.
    bool start(const QStringList& extraArguments = {});
    // Reads the program's output until a line of it (from the start) contains
    // `text`; false when the program ended or `timeoutMs` passed first.
    bool waitForLine(const QString& text, int timeoutMs = 20000);
    // Sends `signalNumber` to the program.
    void signal(int signalNumber);
    // Waits for the end; false when it is still running after `timeoutMs`.
    bool waitForFinished(int timeoutMs = 20000);

    qint64 pid() const { return process ? process->processId() : 0; }
    bool exitedNormally() const;
    int exitCode() const;
    // Everything the program wrote to standard output and error so far.
    QString output() const { return outputText; }

    // One run of the program to its end: its exit status (-1 when it crashed, or
    // was still running after the time given and was killed) and its output.
    struct Run {
        int status = -1;
        QString out;
        QString err;
    };
    // Runs the program with `arguments` until it ends, `input` written to it
    // before its standard input is closed.
    static Run runToEnd(const QStringList& arguments, int timeoutMs = 20000,
        const QProcessEnvironment& environment = noDesktop(), const QByteArray& input = {});

    static QString binaryPath();
    // This machine's environment without its desktop: no display, and D-Bus
    // addresses that lead nowhere, so neither the keyring nor logind is reached.
    static QProcessEnvironment noDesktop();

private:
    const QString settingsFile;
    const QString logDirectory;
    std::unique_ptr<QProcess> process;
    QString outputText;
    bool portMapping = false;
    QString logLevel = QStringLiteral("debug");

    void readAvailable();
};
