/*
 * Keeps one record per camera id in memory and writes the heartbeat part of it to a JSON file.
 * Recording methods create a record on first use, while lookups never do. Each heartbeat triggers
 * a save; live frames, commands and probe results are not written and are gone after a restart.
 * Call load() before recording, since loaded entries replace records with the same id.
 */
#include "StationRegistry.h"

#include "platform/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
constexpr std::size_t keptCommands = 20;
} // namespace

// The first entry wins if a name occurs twice; a missing name gives a null string.
QString StationRecord::field(const QString& name) const
{
    for (const auto& entry : heartbeat) {
        if (entry.first == name)
            return entry.second;
    }
    return {};
}

StationRegistry::StationRegistry(QString path)
    : filePath(std::move(path))
{
}

bool StationRegistry::load(QString* error)
{
    QFile file(filePath);
    // A first run has no file yet, which counts as an empty registry and not as a failure.
    if (!file.exists())
        return true;
    QJsonParseError parseError;
    const QJsonDocument document = file.open(QIODevice::ReadOnly)
        ? QJsonDocument::fromJson(file.readAll(), &parseError)
        : QJsonDocument();
    // An unreadable file, broken JSON and a top-level array all arrive here, before any record has
    // been touched.
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a station file").arg(filePath);
        return false;
    }
    const QJsonObject all = document.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        StationRecord record;
        for (const QJsonValue& pair : object.value("heartbeat").toArray()) {
            const QJsonArray entry = pair.toArray();
            // Malformed pairs are skipped singly, and a password found in the file is dropped as
            // it is on arrival.
            if (entry.size() == 2 && entry.at(0).toString() != QLatin1String("password"))
                record.heartbeat.emplace_back(entry.at(0).toString(), entry.at(1).toString());
        }
        record.heartbeatTime = QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs);
        record.heartbeatCount = object.value("count").toInt();
        record.peerAddress = object.value("peer").toString();
        stations[it.key()] = std::move(record);
    }
    return true;
}

void StationRegistry::save() const
{
    QJsonObject all;
    for (const auto& [cameraId, record] : stations) {
        // A record made only by a frame, command or probe has no heartbeat to keep.
        if (record.heartbeatCount == 0)
            continue;
        // Pairs in an array, such as [["a","1"],["b","2"]], preserve arrival order and repeated
        // names, which a JSON object would not.
        QJsonArray fields;
        for (const auto& entry : record.heartbeat)
            fields.append(QJsonArray { entry.first, entry.second });
        all.insert(cameraId,
            QJsonObject { { "heartbeat", fields },
                { "time", record.heartbeatTime.toString(Qt::ISODateWithMs) },
                { "count", record.heartbeatCount }, { "peer", record.peerAddress } });
    }
    // The old file is replaced only on commit, so a failed write leaves it intact; the failure is
    // logged and the records in memory stay valid.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(all).toJson()) < 0 || !file.commit())
        Log::error(
            QStringLiteral("StationRegistry: save: cannot write %1: %2").arg(filePath, file.errorString()));
}

void StationRegistry::recordHeartbeat(
    const QString& cameraId, std::vector<std::pair<QString, QString>> fields, const QHostAddress& peer)
{
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                     [](const auto& entry) { return entry.first == QLatin1String("password"); }),
        fields.end());
    StationRecord& record = stations[cameraId];
    record.heartbeat = std::move(fields);
    record.heartbeatTime = QDateTime::currentDateTime();
    ++record.heartbeatCount;
    QHostAddress plain = peer;
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    if (isV4)
        plain = QHostAddress(v4);
    record.peerAddress = plain.toString();
    save();
}

void StationRegistry::recordLiveFrame(const QString& cameraId, const QByteArray& jpeg)
{
    StationRecord& record = stations[cameraId];
    record.liveFrame = jpeg;
    record.liveFrameTime = QDateTime::currentDateTime();
    ++record.liveFrameCount;
}

void StationRegistry::recordCommand(const QString& cameraId, SentCommand command)
{
    StationRecord& record = stations[cameraId];
    // Newest first: the 21st command pushes the oldest off the back.
    record.commands.push_front(std::move(command));
    while (record.commands.size() > keptCommands)
        record.commands.pop_back();
}

void StationRegistry::recordProbe(const QString& cameraId, const QString& target, bool reached)
{
    StationRecord& record = stations[cameraId];
    record.probeTime = QDateTime::currentDateTime();
    record.probeTarget = target;
    record.probeReached = reached;
}

const StationRecord& StationRegistry::station(const QString& cameraId) const
{
    // Shared by all unknown ids and never destroyed before exit, so returning a reference is
    // valid.
    static const StationRecord none;
    const auto it = stations.find(cameraId);
    return it == stations.end() ? none : it->second;
}
