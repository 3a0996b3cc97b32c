// One request through QNetworkAccessManager, seen to its end: the answer's
// body is read as it arrives and the request fails once it passes its limit
// or comes compressed (identity is asked for, so the limit holds for it),
// or once its time-out has passed since it started, however busy the answer.
// Main thread; owned by whoever started the request (HttpRequestPtr).
#pragma once

#include "platform/Scheduler.h"
#include "platform/http/HttpClient.h"

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>

#include <array>

class QNetworkReply;

class QtHttpRequest : public HttpRequest {
public:
    // `maxBodyBytes`: the most of an answer's body that is accepted;
    // `timeout`: the longest the whole request may take (zero: no limit).
    QtHttpRequest(QNetworkReply* reply, qint64 maxBodyBytes, Scheduler& scheduler,
        std::chrono::milliseconds timeout, HttpCallbacks callbacks);
    ~QtHttpRequest() override;

    void cancel() override;
    QUrl url() const override { return requestUrl; }

private:
    QPointer<QNetworkReply> reply;
    QUrl requestUrl;
    qint64 maxBodyBytes;
    HttpCallbacks callbacks;
    QByteArray body;
    Timer deadline;
    std::array<QMetaObject::Connection, 3> connections;

    // Detaches from the reply and drops it; returns the callbacks still to run.
    HttpCallbacks release();
    void headersArrived();
    // Whether the body is still within its limit; when not, the failure has run.
    bool readBody();
    void tooLarge();
    // Fails the request with `description`.
    void refuse(const QString& description);
    void timedOut();
    void deliver();
};
