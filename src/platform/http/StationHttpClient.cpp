#include "platform/http/StationHttpClient.h"

#include "platform/http/BodyText.h"
#include "platform/http/KeptAlivePosts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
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

const QString timedOutDescription = QStringLiteral("The request timed out");

// Network-layer, proxy and protocol errors (a body that cannot be decoded,
// for one) mean the reply, if one started, is not whole.
bool transportFailed(QNetworkReply::NetworkError error)
{
    const bool protocolError
        = error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure;
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) || protocolError;
}

class QtHttpRequest : public HttpRequest {
public:
    QtHttpRequest(QNetworkReply* reply, HttpCallbacks callbacks)
        : reply(reply)
        , requestUrl(reply->request().url())
        , callbacks(std::move(callbacks))
    {
        connection = QObject::connect(reply, &QNetworkReply::finished, reply, [this] { deliver(); });
    }
    ~QtHttpRequest() override { cancel(); }

    void cancel() override
    {
        QObject::disconnect(connection);
        callbacks = {};
        if (QNetworkReply* pending = reply.data()) {
            reply = nullptr;
            pending->abort();
            pending->deleteLater();
        }
    }
    QUrl url() const override { return requestUrl; }

private:
    QPointer<QNetworkReply> reply;
    QUrl requestUrl;
    HttpCallbacks callbacks;
    QMetaObject::Connection connection;

    void deliver()
    {
        QNetworkReply* done = reply.data();
        if (!done)
            return;
        reply = nullptr;
        QObject::disconnect(connection);
        done->deleteLater();
        // Taken out first: a callback may destroy this request.
        HttpCallbacks run = std::move(callbacks);
        callbacks = {};
        const QVariant status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = done->error();
        if (status.isValid() && !transportFailed(error)) {
            const QByteArray body = done->readAll();
            HttpResponse response { status.toInt(), body,
                BodyText::decode(body, done->rawHeader("Content-Type")) };
            if (run.onFinished)
                run.onFinished(response);
            return;
        }
        // We abort only after detaching, so a cancelled operation here is the transfer time-out.
        const bool timedOut = error == QNetworkReply::OperationCanceledError;
        HttpError failure { timedOut ? timedOutDescription : done->errorString(), timedOut };
        if (run.onFailed)
            run.onFailed(failure);
    }
};

} // namespace

StationHttpClient::StationHttpClient()
    : manager(std::make_unique<QNetworkAccessManager>())
    , keptAlive(std::make_unique<KeptAlivePosts>())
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
    return request;
}

HttpRequestPtr StationHttpClient::track(QNetworkReply* reply, HttpCallbacks callbacks)
{
    return std::make_unique<QtHttpRequest>(reply, std::move(callbacks));
}

HttpRequestPtr StationHttpClient::get(
    const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    return track(manager->get(makeRequest(url, timeout)), std::move(callbacks));
}

HttpRequestPtr StationHttpClient::postForm(
    const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    QNetworkRequest request = makeRequest(url, timeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
        QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    return track(manager->post(request, encodeForm(fields)), std::move(callbacks));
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
    return track(manager->post(request, body), std::move(callbacks));
}
