// Asynchronous HTTP client seam. Main thread: callbacks run on the main thread.
// Exactly one of onFinished / onFailed runs for a started request, unless the
// request is cancelled or destroyed first, which detaches both.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct HttpResponse {
    int status = 0;
    QByteArray body;
    // The body decoded in the charset the reply declares, else ISO Latin-1.
    QString text;
};

struct HttpError {
    QString description;
    bool timedOut = false;
};

struct HttpFilePart {
    QString fieldName;
    QString fileName;
    QString contentType;
    QByteArray data;
};

// A multipart form: text fields and file parts, sent in the order added.
struct MultipartForm {
    std::vector<std::pair<QString, QString>> fields;
    std::vector<HttpFilePart> files;
};

// URL-encoded form fields, UTF-8, in the order added.
using FormFields = std::vector<std::pair<QString, QString>>;

class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    virtual void cancel() = 0;
    virtual QUrl url() const = 0;
};

using HttpRequestPtr = std::unique_ptr<HttpRequest>;

struct HttpCallbacks {
    std::function<void(const HttpResponse&)> onFinished;
    std::function<void(const HttpError&)> onFailed;
};

class HttpClient {
public:
    static constexpr std::chrono::milliseconds defaultTimeout { 10000 };
    // The most an answer's body may hold: the service answers in a few lines.
    // A larger answer fails its request as soon as it passes the limit.
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
    // Frame uploads are answered with a word or two.
    static constexpr qint64 maxUploadAnswerBytes = 64 * 1024;
    static QString tooLargeDescription() { return QStringLiteral("The answer is too large"); }
    // A timeout of zero means none.
    virtual ~HttpClient() = default;
    virtual HttpRequestPtr get(const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
        = 0;
    virtual HttpRequestPtr postForm(
        const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
        = 0;
    virtual HttpRequestPtr postMultipart(const QUrl& url, const MultipartForm& form,
        std::chrono::milliseconds timeout, HttpCallbacks callbacks)
        = 0;
};
