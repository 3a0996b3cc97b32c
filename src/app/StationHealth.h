// The station's health: per area a state, a one-line text a user can act on
// and when it last changed, fed only by notifications on the bus. The status
// panel and --diagnose read it. Main thread; owned by the composition root.
#pragma once

#include "app/HealthRules.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class NotificationBus;
struct Notification;

class StationHealth : public QObject {
    Q_OBJECT
public:
    enum class Area {
        Settings,
        Keyring,
        Service,
        Servers,
        Xmpp,
        Camera,
        LocalServer,
        Router,
        Reachability,
        Privacy
    };
    Q_ENUM(Area)
    using State = HealthRules::State;
    struct Entry {
        State state = State::Unknown;
        QString text;
        QDateTime changed;
    };
    using Clock = std::function<QDateTime()>;
    static constexpr int areaCount = 10;
    // Every area in report order.
    static const std::array<Area, areaCount>& areas();
    static QString areaName(Area area);
    static QString stateName(State state);

    explicit StationHealth(NotificationBus& bus, Clock clock = &QDateTime::currentDateTime);
    ~StationHealth() override;

    const Entry& entry(Area area) const { return entries[static_cast<int>(area)]; }
    // For a check that decides an area without a notification (not checked).
    void set(Area area, const HealthRules::Verdict& verdict);
    // One line per area in report order: "ok|warn|fail|unknown AREA: text".
    QString report() const;
    bool anyFailed() const;

signals:
    void changed(StationHealth::Area area);

private:
    NotificationBus& bus;
    Clock clock;
    std::array<Entry, areaCount> entries;
    HealthRules::ServiceFacts service;
    HealthRules::RouterFacts router;
    std::optional<HealthRules::ReachabilityFacts> reachability;
    int lastLocalPort = 0;
    bool xmppFailed = false;

    void observe(const char* name, void (StationHealth::*handler)(const Notification&));
    void gotServers(const Notification& notification);
    void serversFailed(const Notification& notification);
    void heartbeatResult(const Notification& notification);
    void xmppStatus(const Notification& notification);
    void xmppError(const Notification& notification);
    void cameraStatus(const Notification& notification);
    void cameraDisconnected(const Notification& notification);
    void localServer(const Notification& notification);
    void mappingChanged(const Notification& notification);
    void mapperFinished(const Notification& notification);
    void remoteCheck(const Notification& notification);
    void uploadAnswered(const Notification& notification);
    void portMappingStatus(const Notification& notification);
    void pauseChanged(const Notification& notification);
    // A request of the service was answered: a failure it showed is over.
    void serviceAnswered();
    void serviceFailed();
};
