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

    void setServerDetails(const ServerDetails& details) override { this->details = details; }
    void initArchive() override;
    void startArchive() override;
    void stopArchive() override;
    bool broadcasting() const override { return archiving; }
    void sendImage(const QByteArray& jpeg) override;

    const ServerDetails& serverDetails() const { return details; }
    QUrl archiveURL() const { return url; }
    int errorCount() const { return errors; }
    int archiveCount() const { return beats; }

private:
    const SettingsStore& settings;
    NotificationBus& bus;
    Scheduler& scheduler;
    FrameUploader uploader;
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
