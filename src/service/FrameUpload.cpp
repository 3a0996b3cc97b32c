/*
 * Builds the multipart form for one JPEG and posts it with the folder id read from the settings at
 * that moment, keeping no state between calls.
 */
#include "service/FrameUpload.h"

#include "app/Keys.h"
#include "platform/SettingsStore.h"

MultipartForm FrameUpload::form(const QString& folder, const QByteArray& jpeg)
{
    MultipartForm form;
    form.fields = { { QStringLiteral("id"), folder }, { QStringLiteral("path"), QStringLiteral("webcams") } };
    form.files = { HttpFilePart { QStringLiteral("frame"), QStringLiteral("frame.jpg"), QStringLiteral("image/jpeg"),
                                  jpeg } };
    return form;
}

HttpRequestPtr FrameUpload::post(HttpClient& http, const SettingsStore& settings, const QUrl& url,
                                 const QByteArray& jpeg, HttpCallbacks callbacks)
{
    const QString folder = settings.text(QString::fromLatin1(Keys::SETTS_FOLDER));
    return http.postMultipart(url, form(folder, jpeg), timeout, std::move(callbacks));
}

QUrl FrameUpload::serverUrl(const QString& host, const QString& port, const QString& path)
{
    // All three values go in at one pass, so a percent sign in the host is not taken for a
    // placeholder; the path must bring its own leading slash.
    return QUrl(QStringLiteral("http://%1:%2%3").arg(host, port, path));
}
