// The station health's verdicts: which state and which one-line text each
// area gets from the facts its notifications carried. Pure functions.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace HealthRules {
enum class State { Unknown, Ok, Warn, Fail };

struct Verdict {
    State state = State::Unknown;
    QString text;
    bool operator==(const Verdict& other) const { return state == other.state && text == other.text; }
};

// What kind of network an IPv4 address (dotted quad) belongs to.
enum class AddressKind { Public, Shared, Private, Invalid };
AddressKind addressKind(const QString& address);

struct ServiceFacts {
    std::optional<bool> verified;
    // The web host answered the discovery request (with details or not).
    std::optional<bool> webHostAnswers;
    QString webHostError;
    QDateTime lastHeartbeat;
    std::optional<bool> heartbeatOk;
    QString heartbeatError;
    // The frame upload ("live" or "archive") that was answered first after a
    // failure, and when; empty while nothing failed or once a heartbeat is taken.
    QString uploadAnswered;
    QDateTime uploadAnsweredAt;
};
Verdict service(const ServiceFacts& facts);

struct RouterFacts {
    // Unmapped, Trying or Mapped, as in PortMapping::Status; empty before any mapping.
    std::optional<int> mappingStatus;
    int localPort = 0;
    int externalPort = 0;
    // The router's Internet address; empty until the mapper has looked.
    std::optional<QString> externalAddress;
    bool working = false;
    // Why the station does not ask the router for a forward; empty when it does.
    QString mappingOff;
};
Verdict router(const RouterFacts& facts);

struct SettingsFacts {
    QString file;
    bool writable = true;
    // Why it cannot be written, when that is known.
    QString problem;
    // Where an unusable file of this run went, and why it was unusable.
    QString setAside;
    QString setAsideReason;
    // How often a save that failed is tried again; 0 when it is not.
    int retrySeconds = 0;
};
Verdict settings(const SettingsFacts& facts);
Verdict keyring(const QString& outcome);
Verdict serversFailed(const QString& error);
struct XmppFacts {
    QString error;
    // As the XMPP session names it: network, certificate, certificateTime, password, conflict, other.
    QString reason;
    // 0: no retry is planned.
    int retrySeconds = 0;
    // Each retry waits longer than the one before.
    bool backingOff = false;
    // When the failure was reported.
    QDateTime at;
};
Verdict xmppError(const XmppFacts& facts);
// `route` is how the live camera is opened (CaptureDevices::pipeWireRoute...);
// the text names it for a real camera.
Verdict camera(const QString& state, const QString& name, const QString& reason, const QString& route = {});
Verdict localServer(int port, const QString& error);
struct ReachabilityFacts {
    bool reachable = false;
    // The router's external port; 0 when unknown.
    int port = 0;
    QDateTime checkedAt;
    // The service failed after it gave this verdict.
    bool staleAfterFailure = false;
};
Verdict reachability(const ReachabilityFacts& facts);
struct PrivacyFacts {
    bool paused = false;
    bool bySchedule = false;
    QDateTime since;
    // When the schedule changes it next; invalid when it will not.
    QDateTime until;
    // Now, so a time of another day is shown with its day.
    QDateTime now;
};
// "paused since 14:02", "paused by the schedule until 07:00", "not paused".
Verdict privacy(const PrivacyFacts& facts);
// The router row of a station that does not map its port, `why` saying what turned it off.
Verdict mappingOff(const QString& why);
} // namespace HealthRules
