// The live-image client: while the service keeps broadcasting on, it asks for
// a frame, uploads it to the reflector and, when the upload ends, asks again.
// Main thread. Owned by the main controller.
#pragma once

#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "service/FrameUploader.h"
#include "service/WebServiceApis.h"

#include <QUrl>

class LiveImage : public LiveImageApi {
public:
    static constexpr std::chrono::seconds statusInterval { 60 };

    explicit LiveImage(const Platform& platform);
    ~LiveImage() override;

    void setServerDetails(const ServerDetails& details) override { serverDetails_ = details; }
    void startReflector() override;
    void setStatus(bool status) override;
    bool broadcasting() const override { return broadcasting_; }
    void sendImage(const QByteArray& jpeg) override;
    void setLiveHandler(std::function<void(bool live)> handler) override { liveHandler = std::move(handler); }

    const ServerDetails& serverDetails() const { return serverDetails_; }
    QUrl reflectorURL() const { return reflectorURL_; }
    int errorCount() const { return errorCount_; }
    int checkCount() const { return checkCount_; }
    // Whether a frame or its upload is on the way; the loop decides at its end
    // whether to go on.
    bool loopRunning() const { return loopRunning_; }

private:
    NotificationBus& bus;
    Scheduler& scheduler;
    FrameUploader uploader;
    ServerDetails serverDetails_;
    QUrl reflectorURL_;
    Timer checkTimer;
    bool broadcasting_ = false;
    bool loopRunning_ = false;
    // Frames are going up in a broadcast: the last upload went through and the loop goes on.
    bool live_ = false;
    std::function<void(bool)> liveHandler;
    int errorCount_ = 0;
    int checkCount_ = 0;

    void buildURL();
    void requestImage();
    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpError& error);
    void uploadEnded();
    void checkStatus();
    void setLive(bool live);
};
