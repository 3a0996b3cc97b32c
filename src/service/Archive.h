// The archive client: while archiving is on, a 60-second beat asks for one
// frame every SETTS_ARCHIVE_RATE minutes and uploads it once, never retried.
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

class Archive : public ArchiveApi {
public:
    static constexpr std::chrono::seconds beatInterval { 60 };

    // Frames come from `frames`, which outlives the client.
    Archive(const Platform& platform, FrameSource& frames);
    ~Archive() override;

    void setServerDetails(const ServerDetails& details) override { this->details = details; }
    void initArchive() override;
    void startArchive() override;
    void stopArchive() override;
    bool broadcasting() const override { return archiving; }
    // Uploads one frame, once; the beat calls it with the JPEG it was handed.
    void sendImage(const QByteArray& jpeg);

    const ServerDetails& serverDetails() const { return details; }
    QUrl archiveURL() const { return url; }
    int errorCount() const { return errors; }
    int archiveCount() const { return beats; }

private:
    const SettingsStore& settings;
    NotificationBus& bus;
    Scheduler& scheduler;
    FrameSource& frames;
    FrameRequest frameRequest;
    FrameUploader uploader;
    RepeatedFailure failures;
    ServerDetails details;
    QUrl url;
    Timer archiveTimer;
    bool archiving = false;
    int errors = 0;
    int beats = 0;

    void buildURL();
    void beat();
    void requestImage();
    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpError& error);
};
