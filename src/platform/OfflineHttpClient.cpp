/*
 * Answers GET, form and multipart requests alike with a FailingRequest, whose zero-delay timer
 * delivers onFailed from the event loop. The caller therefore holds the returned request before
 * the failure arrives, and cancelling or destroying it first means no callback.
 */
#include "platform/OfflineHttpClient.h"

#include <QTimer>

namespace {
class FailingRequest : public HttpRequest {
public:
    FailingRequest(const QUrl& url, HttpCallbacks callbacks)
        : address(url)
        , callbacks(std::move(callbacks))
    {
        timer.setSingleShot(true);
        // The timer is its own context object, so the connection goes when the request is
        // destroyed and the captured this is not used afterwards.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            // Move out first: the handler may destroy this request.
            auto failed = std::move(this->callbacks.onFailed);
            this->callbacks = {};
            if (failed)
                failed(HttpError { QStringLiteral("No network client is available."), false });
        });
        timer.start(0);
    }
    void cancel() override
    {
        timer.stop();
        // Clearing the callbacks also lets go of whatever they captured, before the request itself
        // is destroyed.
        callbacks = {};
    }
    QUrl url() const override { return address; }

private:
    QUrl address;
    HttpCallbacks callbacks;
    QTimer timer;
};
} // namespace

HttpRequestPtr OfflineHttpClient::get(const QUrl& url, std::chrono::milliseconds, HttpCallbacks callbacks)
{
    return std::make_unique<FailingRequest>(url, std::move(callbacks));
}

HttpRequestPtr OfflineHttpClient::postForm(const QUrl& url, const FormFields&, std::chrono::milliseconds,
                                           HttpCallbacks callbacks)
{
    return std::make_unique<FailingRequest>(url, std::move(callbacks));
}

HttpRequestPtr OfflineHttpClient::postMultipart(const QUrl& url, const MultipartForm&, std::chrono::milliseconds,
                                                HttpCallbacks callbacks)
{
    return std::make_unique<FailingRequest>(url, std::move(callbacks));
}
