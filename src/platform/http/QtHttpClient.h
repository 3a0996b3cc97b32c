// HttpClient over QNetworkAccessManager. Main thread: Qt transfers on its own
// thread and delivers every callback on the main thread. Owned by main().
#pragma once

#include "platform/http/HttpClient.h"

#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;
class QNetworkReply;

class QtHttpClient : public HttpClient {
public:
    QtHttpClient();
    ~QtHttpClient() override;

    HttpRequestPtr get(const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks) override;
    HttpRequestPtr postForm(const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout,
        HttpCallbacks callbacks) override;
    HttpRequestPtr postMultipart(const QUrl& url, const MultipartForm& form,
        std::chrono::milliseconds timeout, HttpCallbacks callbacks) override;

    // The body of a URL-encoded form: UTF-8, percent-encoded, fields in order.
    static QByteArray encodeForm(const FormFields& fields);
    // The body of a multipart form: the fields, then the files, between `boundary` lines.
    static QByteArray encodeMultipart(const MultipartForm& form, const QByteArray& boundary);
    // The body as text in the charset the Content-Type names, else ISO Latin-1.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    std::unique_ptr<QNetworkAccessManager> manager;

    QNetworkRequest makeRequest(const QUrl& url, std::chrono::milliseconds timeout) const;
    HttpRequestPtr track(QNetworkReply* reply, HttpCallbacks callbacks);
};
