// The live-image client: while the service keeps broadcasting on, it asks for
// a frame, uploads it to the reflector and, when the upload ends, asks again.
// Main thread. Owned by the main controller.
#pragma once

#include "capture/FrameRequest.h"
#include "platform/Platform.h"
#include "platform/RepeatedFailure.h"
#include "platform/Scheduler.h"
#include "service/FrameUploader.h"
#include "service/WebServiceApis.h"

#include <QUrl>

class FrameSource;

class LiveImage : public LiveImageApi {
public:
    static constexpr std::chrono::seconds statusInterval { 60 };
    // While uploads fail, the wait before the next frame doubles between these.
    static constexpr std::chrono::milliseconds firstRetryDelay { 200 };
    static constexpr std::chrono::milliseconds longestRetryDelay { 10000 };

    // Frames come from `frames`, which outlives the client.
    LiveImage(const Platform& platform, FrameSource& frames);
    ~LiveImage() override;

    void setServerDetails(const ServerDetails& details) override { this->details = details; }
    void startReflector() override;
    void setStatus(bool status) override;
    bool broadcasting() const override { return live; }
    // Uploads one frame; the loop calls it with each JPEG it was handed.
    void sendImage(const QByteArray& jpeg);
    void setLiveHandler(std::function<void(bool live)> handler) override { liveHandler = std::move(handler); }

    const ServerDetails& serverDetails() const { return details; }
    QUrl reflectorURL() const { return url; }
    int errorCount() const { return errors; }
    int checkCount() const { return checks; }
    // Whether a frame or its upload is on the way; the loop decides at its end
    // whether to go on.
    bool loopRunning() const { return looping; }

private:
    NotificationBus& bus;
    Scheduler& scheduler;
    FrameSource& frames;
    FrameRequest frameRequest;
    FrameUploader uploader;
    // An outage of the reflector is told once, counted, and ended once.
    RepeatedFailure failures;
    ServerDetails details;
    QUrl url;
    Timer checkTimer;
    Timer retryTimer;
    std::chrono::milliseconds retryDelay = firstRetryDelay;
    bool live = false;
    bool looping = false;
    // Frames are going up in a broadcast: the last upload went through and the loop goes on.
    bool framesGoingUp = false;
    std::function<void(bool)> liveHandler;
    int errors = 0;
    int checks = 0;

    void buildURL();
    void requestImage();
    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpError& error);
    void uploadEnded();
    void retryAfterFailure();
    void checkStatus();
    void setFramesGoingUp(bool going);
};
