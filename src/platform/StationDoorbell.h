// How other starts on a settings file talk to the station already running on
// it: a local socket named after the settings file, in the user's runtime
// folder and open to the user alone. A second start rings for the main window;
// --diagnose asks for the station's health report; --pause and --resume flip
// its pause switch and are told the state it is then in. One request line a call,
// answered (or not) and hung up; anything else is let go unanswered. Main
// thread; the listener is owned by the Application.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

class StationDoorbell : public QObject {
    Q_OBJECT
public:
    // The longest health report a caller takes; a longer answer is refused.
    static constexpr qint64 maxReportBytes = 64 * 1024;
    // What a health request is answered with, asked when the request comes.
    using HealthReport = std::function<QString()>;
    // Flips the pause switch (true: pause) and tells the state it is then in.
    using PauseRequest = std::function<QString(bool pause)>;

    explicit StationDoorbell(const QString& settingsFile, QObject* parent = nullptr);
    ~StationDoorbell() override;

    // Without one, health requests are let go unanswered.
    void setHealthReport(HealthReport report);
    // Without one, pause and resume requests are let go unanswered.
    void setPauseRequest(PauseRequest request);
    // Listens, replacing a socket left by a station that was killed (the
    // caller holds the station lock); false, logged, when it cannot.
    bool listen();

    // Rings the station listening for `settingsFile`; true once it took the
    // ring, false when none answered within `timeoutMs`.
    static bool ring(const QString& settingsFile, int timeoutMs);

    struct HealthAnswer {
        std::optional<QString> report;
        // Why there is none, for the user.
        QString error;
    };
    // Asks the station listening for `settingsFile` for its health report,
    // waiting up to `timeoutMs` for it to listen (it may be starting) and answer.
    static HealthAnswer askHealth(const QString& settingsFile, int timeoutMs);
    // Asks the station listening for `settingsFile` to pause (or resume); its
    // answer says the state it is then in.
    static HealthAnswer askPause(const QString& settingsFile, bool pause, int timeoutMs);
    static QString socketPathFor(const QString& settingsFile);

signals:
    void rung();

private:
    const QString socketPath;
    std::unique_ptr<QLocalServer> server;
    HealthReport healthReport;
    PauseRequest pauseRequest;

    static HealthAnswer ask(const QString& settingsFile, const QByteArray& request, int timeoutMs);

    void answer();
    void readRequest(QLocalSocket* caller);
};
