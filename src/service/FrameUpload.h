// The frame-upload form that the live-image and archive clients post: the
// station's folder id, the path, then the JPEG as a file. Main thread.
#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>

class SettingsStore;

namespace FrameUpload {
// An upload with no reply by then counts as failed; without a limit a dead
// server would hold an upload loop forever.
constexpr std::chrono::seconds timeout { 30 };

MultipartForm form(const QString& folder, const QByteArray& jpeg);
// Posts the form with the stored folder id; the caller owns the request.
HttpRequestPtr post(HttpClient& http, const SettingsStore& settings, const QUrl& url, const QByteArray& jpeg,
                    HttpCallbacks callbacks);
// "http://host:port" followed by `path`, the host and port inserted as text.
QUrl serverUrl(const QString& host, const QString& port, const QString& path);
} // namespace FrameUpload
