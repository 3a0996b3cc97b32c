#include "platform/http/StationHttpClient.h"

#include "platform/QtScheduler.h"
#include "platform/http/KeptAlivePosts.h"
#include "platform/http/QtHttpRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

namespace {
// Letters and digits only, so the boundary needs no quoting anywhere.
QByteArray multipartBoundary()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray boundary = QByteArrayLiteral("ZelvanorFormBoundary");
    for (int i = 0; i < 24; ++i)
        boundary += alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
    return boundary;
}
} // namespace

StationHttpClient::StationHttpClient(Scheduler& scheduler)
    : StationHttpClient(scheduler, nullptr)
{
}

StationHttpClient::StationHttpClient()
    : StationHttpClient(std::make_unique<QtScheduler>())
{
}

StationHttpClient::StationHttpClient(std::unique_ptr<Scheduler>&& own)
    : StationHttpClient(*own, std::move(own))
{
}

StationHttpClient::StationHttpClient(Scheduler& scheduler, std::unique_ptr<Scheduler>&& own)
    : ownScheduler(std::move(own))
    , scheduler(scheduler)
    , manager(std::make_unique<QNetworkAccessManager>())
    , keptAlive(std::make_unique<KeptAlivePosts>(scheduler))
{
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

StationHttpClient::~StationHttpClient() = default;

QByteArray StationHttpClient::encodeForm(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QNetworkRequest StationHttpClient::makeRequest(const QUrl& url, std::chrono::milliseconds timeout) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Qt inflates a compressed answer a whole network read at a time, before
    // the answer's limit sees it; asking for no encoding turns that off.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    return request;
}

HttpRequestPtr StationHttpClient::track(
    QNetworkReply* reply, qint64 maxAnswerBytes, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    return std::make_unique<QtHttpRequest>(reply, maxAnswerBytes, scheduler, timeout, std::move(callbacks));
}

HttpRequestPtr StationHttpClient::get(
    const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    return track(manager->get(makeRequest(url, timeout)), maxAnswerBytes, timeout, std::move(callbacks));
}

HttpRequestPtr StationHttpClient::postForm(
    const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    QNetworkRequest request = makeRequest(url, timeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
        QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    return track(manager->post(request, encodeForm(fields)), maxAnswerBytes, timeout, std::move(callbacks));
}

QByteArray StationHttpClient::encodeMultipart(const MultipartForm& form, const QByteArray& boundary)
{
    qsizetype size = 0;
    for (const HttpFilePart& file : form.files)
        size += file.data.size() + 256;
    QByteArray body;
    body.reserve(int(size + 128 * qsizetype(form.fields.size()) + 64));
    const auto startPart = [&](const QByteArray& disposition) {
        body += "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
    };
    for (const auto& [name, value] : form.fields) {
        startPart("form-data; name=\"" + name.toUtf8() + '"');
        body += "\r\n" + value.toUtf8() + "\r\n";
    }
    for (const HttpFilePart& file : form.files) {
        startPart("form-data; name=\"" + file.fieldName.toUtf8() + "\"; filename=\"" + file.fileName.toUtf8()
            + '"');
        body += "Content-Type: " + file.contentType.toUtf8() + "\r\n\r\n";
        body += file.data;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

HttpRequestPtr StationHttpClient::postMultipart(
    const QUrl& url, const MultipartForm& form, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    const QByteArray boundary = multipartBoundary();
    // Unquoted: not every form parser strips a quoted boundary's quotes.
    const QByteArray contentType = QByteArrayLiteral("multipart/form-data; boundary=") + boundary;
    const QByteArray body = encodeMultipart(form, boundary);
    if (!KeptAlivePosts::carries(url))
        return postThroughQt(url, contentType, body, timeout, std::move(callbacks));
    // Qt follows redirects by its policy: a redirected post is sent again through it.
    return keptAlive->post(url, contentType, body, timeout, std::move(callbacks),
        [this, url, contentType, body, timeout](HttpCallbacks handed) {
            return postThroughQt(url, contentType, body, timeout, std::move(handed));
        });
}

HttpRequestPtr StationHttpClient::postThroughQt(const QUrl& url, const QByteArray& contentType,
    const QByteArray& body, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    QNetworkRequest request = makeRequest(url, timeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // On a kept-alive connection Qt sends the body as a second small segment,
    // which Nagle's algorithm holds until the server's delayed ACK (40 ms on
    // loopback); a fresh connection does not wait.
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    return track(manager->post(request, body), maxUploadAnswerBytes, timeout, std::move(callbacks));
}
