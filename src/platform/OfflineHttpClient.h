// An HTTP client that sends nothing: every request fails on the next turn of
// the event loop. Stands in where no network client is built. Main thread.
#pragma once

#include "platform/HttpClient.h"

class OfflineHttpClient : public HttpClient {
public:
    HttpRequestPtr get(const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks) override;
    HttpRequestPtr postForm(const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout,
                            HttpCallbacks callbacks) override;
    HttpRequestPtr postMultipart(const QUrl& url, const MultipartForm& form, std::chrono::milliseconds timeout,
                                 HttpCallbacks callbacks) override;
};
