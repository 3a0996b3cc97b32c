// How a second start on a settings file asks the station already running on
// it to bring its main window forward: a local socket named after the
// settings file, in the user's runtime folder and open to the user alone. The
// running station listens; the second start rings and ends. Nothing but the
// ring is ever read from it. Main thread; the listener is owned by the
// Application.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

class StationDoorbell : public QObject {
    Q_OBJECT
public:
    explicit StationDoorbell(const QString& settingsFile, QObject* parent = nullptr);
    ~StationDoorbell() override;

    // Listens, replacing a socket left by a station that was killed (the
    // caller holds the station lock); false, logged, when it cannot.
    bool listen();

    // Rings the station listening for `settingsFile`; true once it took the
    // ring, false when none answered within `timeoutMs`.
    static bool ring(const QString& settingsFile, int timeoutMs);
    static QString socketPathFor(const QString& settingsFile);

signals:
    void rung();

private:
    const QString socketPath;
    std::unique_ptr<QLocalServer> server;

    void answer();
};
