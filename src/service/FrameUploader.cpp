#include "service/FrameUploader.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"
#include "service/AnswerStatus.h"

FrameUploader::FrameUploader(HttpClient& http, const SettingsStore& settings)
    : http(http)
    , settings(settings)
{
}

void FrameUploader::send(const QUrl& url, const QByteArray& jpeg, HttpCallbacks callbacks)
{
    const QString folder = settings.text(QString::fromLatin1(Keys::SETTS_FOLDER));
    request = http.postMultipart(
        url, form(folder, jpeg), timeout, AnswerStatus::successOnly2xx(std::move(callbacks)));
}

MultipartForm FrameUploader::form(const QString& folder, const QByteArray& jpeg)
{
    MultipartForm form;
    form.fields = { { QStringLiteral("id"), folder }, { QStringLiteral("path"), QStringLiteral("webcams") } };
    form.files = { HttpFilePart {
        QStringLiteral("frame"), QStringLiteral("frame.jpg"), QStringLiteral("image/jpeg"), jpeg } };
    return form;
}
