// Posts the frame-upload form for one image client: the station's folder id,
// the path, then the JPEG as a file. One upload at a time; a new one replaces
// (cancels) the one before. An answer other than 2xx is a failed upload.
// Main thread. Owned by its client.
#pragma once

#include "platform/SettingsText.h"
#include "platform/http/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>

class SettingsStore;

class FrameUploader {
public:
    // An upload with no reply by then counts as failed; without a limit a dead
    // server would hold an upload loop forever.
    static constexpr std::chrono::seconds timeout { 30 };

    FrameUploader(HttpClient& http, const SettingsStore& settings);

    // Posts the form with the stored folder id. Destroying the uploader
    // cancels the upload and detaches its handlers.
    void send(const QUrl& url, const QByteArray& jpeg, HttpCallbacks callbacks);

    static MultipartForm form(const QString& folder, const QByteArray& jpeg);

private:
    HttpClient& http;
    // The station's folder id, looked up again only after the settings change.
    SettingsText folder;
    HttpRequestPtr request;
};
