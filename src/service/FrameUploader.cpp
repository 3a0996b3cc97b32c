#include "service/FrameUploader.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

FrameUploader::FrameUploader(HttpClient& http, const SettingsStore& settings)
    : http(http)
    , settings(settings)
{
}

void FrameUploader::send(const QUrl& url, const QByteArray& jpeg, HttpCallbacks callbacks)
{
    const QString folder = settings.text(QString::fromLatin1(Keys::SETTS_FOLDER));
    request = http.postMultipart(url, form(folder, jpeg), timeout, std::move(callbacks));
}

MultipartForm FrameUploader::form(const QString& folder, const QByteArray& jpeg)
{
    MultipartForm form;
    form.fields = { { QStringLiteral("id"), folder }, { QStringLiteral("path"), QStringLiteral("webcams") } };
    form.files = { HttpFilePart {
        QStringLiteral("frame"), QStringLiteral("frame.jpg"), QStringLiteral("image/jpeg"), jpeg } };
    return form;
}

QUrl FrameUploader::serverUrl(const QString& host, const QString& port, const QString& path)
{
    return QUrl(QStringLiteral("http://%1:%2%3").arg(host, port, path));
}
