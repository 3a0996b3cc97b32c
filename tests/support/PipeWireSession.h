// A PipeWire daemon of the test's own, with its session manager (WirePlumber,
// which links streams to nodes) on a private D-Bus, all in a runtime folder of
// the test's own; and test camera nodes published into it by GStreamer
// pipelines. The machine's own session is never reached: every child gets
// this runtime folder, and `enterThisProcess()` points this process at it.
// Its managers watch no device of the machine. Main thread; owned by the
// test; everything it started ends with it and its folder is removed.
#pragma once

#include "PrivateDbus.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class PipeWireSession {
public:
    PipeWireSession();
    ~PipeWireSession();

    // Empty when pipewire, wireplumber and GStreamer's PipeWire elements are
    // installed; else what is missing.
    static QString missing();
    // Starts the daemon and the session manager; false, with `error()`
    // saying why, when they do not come up within 15 s.
    bool start();
    QString error() const { return failure; }
    // The environment a program run against this daemon needs.
    QProcessEnvironment environment() const;
    // Points this process's own PipeWire clients (GStreamer's device
    // provider, pipewiresrc) at this daemon; before any of them connects.
    void enterThisProcess() const;

    // A live test pattern published as a camera node (media.class
    // Video/Source) named `nodeName`, offering 640 x 480 YUY2 at 15 frames a
    // second, with `serial` as its device.serial; false when the node does
    // not show within 10 s.
    bool publishCamera(const QString& nodeName, const QString& description, const QString& serial);
    // Ends the pipeline that publishes `nodeName`: its node goes.
    void removeCamera(const QString& nodeName);
    // Runs a second program that reads `frames` frames from the node; its
    // exit status (0 when it read them all), or -1 when it did not end in
    // `timeoutMs`.
    int readFrames(const QString& nodeName, int frames, int timeoutMs = 15000);

private:
    struct Publisher {
        QString nodeName;
        std::unique_ptr<QProcess> process;
    };
    QTemporaryDir directory;
    PrivateDbus dbus;
    std::unique_ptr<QProcess> daemon;
    std::unique_ptr<QProcess> manager;
    std::vector<Publisher> publishers;
    QString failure;

    QString path(const QString& name) const { return directory.filePath(name); }
    bool writeConfiguration();
    std::unique_ptr<QProcess> run(const QString& program, const QStringList& arguments,
        QProcess::ProcessChannelMode channels = QProcess::MergedChannels) const;
    // The output of pw-dump (every object, as JSON); empty when it fails.
    QByteArray dump() const;
    bool waitFor(const char* what, int timeoutMs);
    static void stop(QProcess& process);
};
