// The station's HttpClient: multipart posts to plain HTTP servers (the frame
// uploads) over kept-alive connections of its own, everything else through
// QNetworkAccessManager. Main thread; every callback too. Owned by main().
#pragma once

#include "platform/http/HttpClient.h"

#include <memory>

class KeptAlivePosts;
class QNetworkAccessManager;
class QNetworkRequest;
class QNetworkReply;

class StationHttpClient : public HttpClient {
public:
    StationHttpClient();
    ~StationHttpClient() override;

    HttpRequestPtr get(const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks) override;
    HttpRequestPtr postForm(const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout,
        HttpCallbacks callbacks) override;
    HttpRequestPtr postMultipart(const QUrl& url, const MultipartForm& form,
        std::chrono::milliseconds timeout, HttpCallbacks callbacks) override;

    // The body of a URL-encoded form: UTF-8, percent-encoded, fields in order.
    static QByteArray encodeForm(const FormFields& fields);
    // The body of a multipart form: the fields, then the files, between `boundary` lines.
    static QByteArray encodeMultipart(const MultipartForm& form, const QByteArray& boundary);

private:
    std::unique_ptr<QNetworkAccessManager> manager;
    // Multipart posts to plain HTTP servers (the frame uploads).
    std::unique_ptr<KeptAlivePosts> keptAlive;

    QNetworkRequest makeRequest(const QUrl& url, std::chrono::milliseconds timeout) const;
    HttpRequestPtr track(QNetworkReply* reply, qint64 maxAnswerBytes, HttpCallbacks callbacks);
    HttpRequestPtr postThroughQt(const QUrl& url, const QByteArray& contentType, const QByteArray& body,
        std::chrono::milliseconds timeout, HttpCallbacks callbacks);
};
