// The archive client: while archiving is on, a 60-second beat asks for one
// frame every SETTS_ARCHIVE_RATE minutes and uploads it once, never retried.
// Main thread. Owned by the main controller.
#pragma once

#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "service/FrameUploader.h"
#include "service/WebServiceApis.h"

#include <QUrl>

class Archive : public ArchiveApi {
public:
    static constexpr std::chrono::seconds beatInterval { 60 };

    explicit Archive(const Platform& platform);
    ~Archive() override;

    void setServerDetails(const ServerDetails& details) override { serverDetails_ = details; }
    void initArchive() override;
    void startArchive() override;
    void stopArchive() override;
    bool broadcasting() const override { return broadcasting_; }
    void sendImage(const QByteArray& jpeg) override;

    const ServerDetails& serverDetails() const { return serverDetails_; }
    QUrl archiveURL() const { return archiveURL_; }
    int errorCount() const { return errorCount_; }
    int archiveCount() const { return archiveCount_; }

private:
    const SettingsStore& settings;
    NotificationBus& bus;
    Scheduler& scheduler;
    FrameUploader uploader;
    ServerDetails serverDetails_;
    QUrl archiveURL_;
    Timer archiveTimer;
    bool broadcasting_ = false;
    int errorCount_ = 0;
    int archiveCount_ = 0;

    void buildURL();
    void beat();
    void requestImage();
    void requestFinished(const HttpResponse& response);
    void requestFailed(const HttpError& error);
};
