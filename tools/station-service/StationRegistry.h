// What the service knows about each station beyond its account: the fields
// of its last heartbeat (the password excepted), where it came from, its
// latest live frame, the commands sent to it and its last reachability test. Heartbeats are kept in a
// JSON file. Main thread; owned by StationService.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>

#include <deque>
#include <map>
#include <vector>

struct SentCommand {
    QDateTime time;
    QString text;
    QString road;
    QString result;
};

struct StationRecord {
    // Heartbeat fields in arrival order; "password" is never kept.
    std::vector<std::pair<QString, QString>> heartbeat;
    QDateTime heartbeatTime;
    int heartbeatCount = 0;
    QString peerAddress;
    QByteArray liveFrame;
    QDateTime liveFrameTime;
    int liveFrameCount = 0;
    std::deque<SentCommand> commands;
    // The last reachability test: the address and port probed (empty when
    // the station had reported no port) and whether the station answered.
    QDateTime probeTime;
    QString probeTarget;
    bool probeReached = false;

    QString field(const QString& name) const;
};

class StationRegistry {
public:
    explicit StationRegistry(QString filePath);

    bool load(QString* error);
    void recordHeartbeat(
        const QString& cameraId, std::vector<std::pair<QString, QString>> fields, const QHostAddress& peer);
    void recordLiveFrame(const QString& cameraId, const QByteArray& jpeg);
    void recordCommand(const QString& cameraId, SentCommand command);
    void recordProbe(const QString& cameraId, const QString& target, bool reached);

    // Empty record for a station never heard of.
    const StationRecord& station(const QString& cameraId) const;

private:
    QString filePath;
    std::map<QString, StationRecord> stations;

    void save() const;
};
