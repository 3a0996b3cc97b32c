// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, through a
// self-pipe that the handler writes to. One instance per process, owned by
// Application; main thread.
#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> notifier;
    void readPending();
};
