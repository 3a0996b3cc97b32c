#include "platform/http/QtHttpRequest.h"

#include "platform/http/BodyText.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {
const QString timedOutDescription = QStringLiteral("The request timed out");
// Qt's own buffer for the reply, drained on every readyRead: memory stays
// bounded however fast the answer comes.
constexpr qint64 readBufferBytes = 64 * 1024;

// Network-layer, proxy and protocol errors (a body that cannot be decoded,
// for one) mean the reply, if one started, is not whole.
bool transportFailed(QNetworkReply::NetworkError error)
{
    const bool protocolError
        = error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure;
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) || protocolError;
}
} // namespace

QtHttpRequest::QtHttpRequest(QNetworkReply* reply, qint64 maxBodyBytes, Scheduler& scheduler,
    std::chrono::milliseconds timeout, HttpCallbacks callbacks)
    : reply(reply)
    , requestUrl(reply->request().url())
    , maxBodyBytes(maxBodyBytes)
    , callbacks(std::move(callbacks))
{
    reply->setReadBufferSize(readBufferBytes);
    connections = {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { headersArrived(); }),
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { readBody(); }),
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] { deliver(); }),
    };
    // Qt's transfer time-out counts only silence; this one counts from the start.
    if (timeout.count() > 0)
        deadline = scheduler.singleShot(timeout, [this] { timedOut(); });
}

QtHttpRequest::~QtHttpRequest()
{
    cancel();
}

void QtHttpRequest::cancel()
{
    callbacks = {};
    release();
}

HttpCallbacks QtHttpRequest::release()
{
    for (QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
    if (QNetworkReply* pending = reply.data()) {
        reply = nullptr;
        if (pending->isRunning())
            pending->abort();
        pending->deleteLater();
    }
    if (deadline)
        deadline->invalidate();
    // Taken out: a callback may destroy this request.
    HttpCallbacks run = std::move(callbacks);
    callbacks = {};
    return run;
}

void QtHttpRequest::headersArrived()
{
    // A declared length past the limit fails before any of the body is read.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBodyBytes) {
        tooLarge();
        return;
    }
    // Only identity is asked for: a compressed answer would be text nobody can read.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        refuse(QStringLiteral("The answer is compressed (%1), which was not asked for")
                   .arg(QString::fromLatin1(encoding.left(32))));
}

bool QtHttpRequest::readBody()
{
    // Only what has come: read(n) sets aside n bytes first, here the whole
    // limit for every piece of every answer.
    body += reply->read(std::min<qint64>(reply->bytesAvailable(), maxBodyBytes + 1 - body.size()));
    if (body.size() <= maxBodyBytes)
        return true;
    tooLarge();
    return false;
}

void QtHttpRequest::tooLarge()
{
    refuse(HttpClient::tooLargeDescription());
}

void QtHttpRequest::refuse(const QString& description)
{
    const HttpCallbacks run = release();
    if (run.onFailed)
        run.onFailed(HttpError { description, false });
}

void QtHttpRequest::timedOut()
{
    const HttpCallbacks run = release();
    if (run.onFailed)
        run.onFailed(HttpError { timedOutDescription, true });
}

void QtHttpRequest::deliver()
{
    QNetworkReply* done = reply.data();
    if (!done)
        return;
    const QVariant status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = done->error();
    if (status.isValid() && !transportFailed(error)) {
        // Past the limit, the failure has run and this request may be gone.
        if (!readBody())
            return;
        const QByteArray contentType = done->rawHeader("Content-Type");
        const HttpCallbacks run = release();
        const HttpResponse response { status.toInt(), body, BodyText::decode(body, contentType) };
        if (run.onFinished)
            run.onFinished(response);
        return;
    }
    // We abort only after detaching, so a cancelled operation here is the transfer time-out.
    const bool timedOut = error == QNetworkReply::OperationCanceledError;
    const HttpError failure { timedOut ? timedOutDescription : done->errorString(), timedOut };
    const HttpCallbacks run = release();
    if (run.onFailed)
        run.onFailed(failure);
}
