/*
 * Posts one JPEG at a time as a multipart form, holding the request so that the next send replaces
 * it, and routes answers by status to the caller's handlers.
 */
#include "service/FrameUploader.h"

#include "platform/Keys.h"
#include "service/AnswerStatus.h"

FrameUploader::FrameUploader(HttpClient& http, const SettingsStore& settings)
    : http(http)
    , folder(settings, QString::fromLatin1(Keys::SETTS_FOLDER))
{
}

void FrameUploader::send(const QUrl& url, const QByteArray& jpeg, HttpCallbacks callbacks)
{
    // The wrapper turns a reply such as 404 into a failure, so LiveImage counts it as an error and
    // not as a frame delivered.
    request = http.postMultipart(
        url, form(folder.value(), jpeg), timeout, AnswerStatus::successOnly2xx(std::move(callbacks)));
}

MultipartForm FrameUploader::form(const QString& folder, const QByteArray& jpeg)
{
    MultipartForm form;
    form.fields = { { QStringLiteral("id"), folder }, { QStringLiteral("path"), QStringLiteral("webcams") } };
    form.files = { HttpFilePart {
        QStringLiteral("frame"), QStringLiteral("frame.jpg"), QStringLiteral("image/jpeg"), jpeg } };
    return form;
}
