// The station's HttpClient: multipart posts to plain HTTP servers (the frame
// uploads) over kept-alive connections of its own, everything else through
// QNetworkAccessManager. Main thread; every callback too. Owned by main().
#pragma once

#include "platform/http/HttpClient.h"

#include <memory>

class KeptAlivePosts;
class Scheduler;
class QNetworkAccessManager;
class QNetworkRequest;
class QNetworkReply;

class StationHttpClient : public HttpClient {
public:
    // Each request's time-out runs on `scheduler`, which must outlive the client.
    explicit StationHttpClient(Scheduler& scheduler);
    // Over a scheduler of its own on Qt's timers.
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
    explicit StationHttpClient(std::unique_ptr<Scheduler>&& own);
    StationHttpClient(Scheduler& scheduler, std::unique_ptr<Scheduler>&& own);

    std::unique_ptr<Scheduler> ownScheduler;
    Scheduler& scheduler;
    std::unique_ptr<QNetworkAccessManager> manager;
    // Multipart posts to plain HTTP servers (the frame uploads).
    std::unique_ptr<KeptAlivePosts> keptAlive;

    QNetworkRequest makeRequest(const QUrl& url, std::chrono::milliseconds timeout) const;
    HttpRequestPtr track(QNetworkReply* reply, qint64 maxAnswerBytes, std::chrono::milliseconds timeout,
        HttpCallbacks callbacks);
    HttpRequestPtr postThroughQt(const QUrl& url, const QByteArray& contentType, const QByteArray& body,
        std::chrono::milliseconds timeout, HttpCallbacks callbacks);
};
