// While someone watches a station's live frame on the page, asks the station
// to broadcast: "startbroadcasting|<camera id>" at once and every 30 s, as
// the hosted service does (a start that could not be sent is tried again
// within seconds). By XMPP when the station is signed in, else by its own
// server. A stop sent from the page holds the pump until the page sends a
// start, so the page's own viewing does not undo the stop. Main thread; owned
// by StationService.
#pragma once

#include "CommandChannels.h"
#include "ServiceContext.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <map>

class ViewerPump : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds repeatInterval { 30 };
    // A viewer that has not asked for a frame this long has gone.
    static constexpr std::chrono::seconds viewerTimeout { 15 };

    explicit ViewerPump(ServiceContext& context, QObject* parent = nullptr);

    void viewed(const QString& cameraId);
    // The page sent a stop (hold) or a start (release, counted as the start
    // the pump would have sent).
    void hold(const QString& cameraId);
    void release(const QString& cameraId);
    bool isHeld(const QString& cameraId) const;
    bool isWatched(const QString& cameraId) const;
    int startsSent(const QString& cameraId) const;

private:
    struct Watch {
        QDateTime lastView;
        QDateTime lastStart;
        int starts = 0;
        bool lastStartFailed = false;
        bool held = false;
    };
    ServiceContext& context;
    std::map<QString, Watch> watches;
    QTimer tick;

    void sendStart(const QString& cameraId, Watch& watch, bool firstOfVisit);
    void onTick();
};
