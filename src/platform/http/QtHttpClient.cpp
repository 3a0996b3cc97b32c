#include "platform/http/QtHttpClient.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTextCodec>

namespace {
// Letters and digits only, so the boundary needs no quoting anywhere.
QByteArray multipartBoundary()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray boundary = QByteArrayLiteral("ZelvanorFormBoundary");
    // The array's size includes the terminating zero, hence the minus one: indexes run from 0 to
    // 61. The result is 20 fixed and 24 random characters, 44 in all, within the 70 that
    // `MultipartFormData::boundary` accepts.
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
    // Relies on the order of Qt's error codes: network and proxy errors come before
    // ContentAccessDenied, while content and server errors stand for HTTP statuses. A 404 or 500
    // is therefore no transport failure.
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) || protocolError;
}

class QtHttpRequest : public HttpRequest {
public:
    QtHttpRequest(QNetworkReply* reply, HttpCallbacks callbacks)
        : reply(reply)
        , requestUrl(reply->request().url())
        , callbacks(std::move(callbacks))
    {
        // The lambda holds a bare `this`, so the connection must be cut before this object goes;
        // the destructor does so through `cancel`.
        connection = QObject::connect(reply, &QNetworkReply::finished, reply, [this] { deliver(); });
    }
    ~QtHttpRequest() override { cancel(); }

    void cancel() override
    {
        // Must precede `abort`, which emits `finished` at once and would otherwise deliver a
        // failure for a cancelled request. A second cancel, or one after delivery, finds no reply
        // and does nothing.
        QObject::disconnect(connection);
        callbacks = {};
        if (QNetworkReply* pending = reply.data()) {
            reply = nullptr;
            pending->abort();
            // Deferred, as this may run inside one of the reply's own signals.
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
                QtHttpClient::decodeBody(body, done->rawHeader("Content-Type")) };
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

QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> parameters = contentType.split(';');
    for (int i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters.at(i).trimmed();
        const int equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}
} // namespace

QtHttpClient::QtHttpClient()
    : manager(std::make_unique<QNetworkAccessManager>())
{
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QtHttpClient::~QtHttpClient() = default;

QByteArray QtHttpClient::encodeForm(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Once a field is written the body holds at least its '=', so even an empty name and value
        // get their separator. The pairs a: "x y" and b: "1&2" become a=x%20y&b=1%262.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QString QtHttpClient::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        if (QTextCodec* codec = QTextCodec::codecForName(charset))
            return codec->toUnicode(body);
    }
    return QString::fromLatin1(body);
}

QNetworkRequest QtHttpClient::makeRequest(const QUrl& url, std::chrono::milliseconds timeout) const
{
    QNetworkRequest request(url);
    // Qt takes zero as no time-out.
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    return request;
}

HttpRequestPtr QtHttpClient::track(QNetworkReply* reply, HttpCallbacks callbacks)
{
    // The caller owns the result, and destroying it aborts the reply.
    return std::make_unique<QtHttpRequest>(reply, std::move(callbacks));
}

HttpRequestPtr QtHttpClient::get(const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    return track(manager->get(makeRequest(url, timeout)), std::move(callbacks));
}

HttpRequestPtr QtHttpClient::postForm(
    const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    QNetworkRequest request = makeRequest(url, timeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
        QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    return track(manager->post(request, encodeForm(fields)), std::move(callbacks));
}

HttpRequestPtr QtHttpClient::postMultipart(
    const QUrl& url, const MultipartForm& form, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    // Parented to the reply below, which sends it and then releases it.
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    multipart->setBoundary(multipartBoundary());
    for (const auto& [name, value] : form.fields) {
        QHttpPart part;
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const HttpFilePart& file : form.files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.fieldName, file.fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
        part.setBody(file.data);
        multipart->append(part);
    }
    QNetworkRequest request = makeRequest(url, timeout);
    // Qt quotes its boundary in the header; not every form parser strips the
    // quotes, so the header is written here, unquoted (Qt keeps a set header).
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("multipart/form-data; boundary=") + multipart->boundary());
    // Frames go up several times a second. On a kept-alive connection Qt sends
    // the body as a second small segment, which Nagle's algorithm holds until
    // the server's delayed ACK (40 ms here); a fresh connection does not wait.
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    QNetworkReply* reply = manager->post(request, multipart.get());
    multipart.release()->setParent(reply);
    return track(reply, std::move(callbacks));
}
