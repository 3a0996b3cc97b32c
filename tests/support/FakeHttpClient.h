// HttpClient for unit tests: records every request; the test answers or fails it.
#pragma once

#include "platform/http/HttpClient.h"

#include <memory>
#include <vector>

class FakeHttpClient : public HttpClient {
public:
    enum class Method { Get, PostForm, PostMultipart };
    struct Record {
        Method method;
        QUrl url;
        std::chrono::milliseconds timeout;
        FormFields fields;
        MultipartForm form;
        HttpCallbacks callbacks;
        bool cancelled = false; // cancelled or its request object destroyed
        bool answered = false;
    };

    HttpRequestPtr get(const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks) override;
    HttpRequestPtr postForm(const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout,
        HttpCallbacks callbacks) override;
    HttpRequestPtr postMultipart(const QUrl& url, const MultipartForm& form,
        std::chrono::milliseconds timeout, HttpCallbacks callbacks) override;

    int count() const { return static_cast<int>(records.size()); }
    Record& at(int index) { return *records.at(index); }
    Record& last() { return *records.back(); }
    // Requests neither answered nor cancelled.
    int pendingCount() const;

    // Answer or fail request `index` (default: the last). Does nothing when
    // the request was cancelled, as a detached request gets no callback.
    void finish(int index, const QByteArray& body, int status = 200);
    void finishLast(const QByteArray& body, int status = 200) { finish(count() - 1, body, status); }
    void fail(
        int index, const QString& description = QStringLiteral("Connection refused"), bool timedOut = false);
    void failLast(const QString& description = QStringLiteral("Connection refused"), bool timedOut = false)
    {
        fail(count() - 1, description, timedOut);
    }

private:
    std::vector<std::shared_ptr<Record>> records;
    HttpRequestPtr add(Method method, const QUrl& url, std::chrono::milliseconds timeout,
        HttpCallbacks callbacks, FormFields fields = {}, MultipartForm form = {});
};
