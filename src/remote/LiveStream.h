// The live stream of the station's own server: "/stream" as a
// multipart/x-mixed-replace series of JPEG pictures. One picture per rate step
// is taken from the frame source and shared by every viewer, so a viewer costs
// sending, not encoding. A viewer whose socket still holds part of an earlier
// picture skips pictures until it has taken it, then gets the latest; one that
// takes nothing for the server's output time-out is closed by the server.
// Past the viewer limit, 503 with Retry-After. Nothing is taken from the
// source while nobody watches; a new viewer gets a picture at once.
// Main thread; owned by MyHTTPServer (it must outlive the server's streams).
#pragma once

#include "platform/Scheduler.h"
#include "platform/http/HttpResponder.h"
#include "platform/http/HttpServerRequest.h"
#include "platform/http/HttpStream.h"

#include <QByteArray>

#include <chrono>
#include <map>

class FrameSource;
class SettingsStore;

class LiveStream {
public:
    static constexpr int defaultRate = 10;
    static constexpr int highestRate = 30;
    static constexpr int defaultViewers = 20;
    // What a refused viewer is told to wait before it asks again.
    static constexpr std::chrono::seconds retryAfter { 10 };
    static const QByteArray boundary;

    // Pictures come from `frames`, which outlives the stream.
    LiveStream(FrameSource& frames, const SettingsStore& settings, Scheduler& scheduler);
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // A viewer that may watch (the password, if any, has been checked);
    // false when it was refused for want of room.
    bool add(const HttpServerRequest& request, const HttpResponder& responder);

    int viewerCount() const { return static_cast<int>(viewers.size()); }
    // Distinct pictures taken from the source so far, for every viewer at once.
    quint64 picturesTaken() const { return serial; }

    // SETTS_STREAM_RATE within 1..30; SETTS_STREAM_VIEWERS, at least 0.
    static int rate(const SettingsStore& settings);
    static int viewerLimit(const SettingsStore& settings);

private:
    struct Viewer {
        HttpStream stream;
        // The picture this viewer last got; 0: none yet.
        quint64 sent = 0;
    };

    FrameSource& frames;
    const SettingsStore& settings;
    Scheduler& scheduler;
    std::map<quint64, Viewer> viewers;
    quint64 lastViewer = 0;
    // The picture every viewer is given, as a whole part, and its number.
    QByteArray picture;
    QByteArray part;
    quint64 serial = 0;
    Timer clock;
    int clockRate = 0;

    void startClock(int perSecond);
    void tick();
    void takePicture();
    void offer(quint64 id);
    void gone(quint64 id);
};
