/*
 * Sends nothing: add() stores a record and returns a FakeRequest that shares it, and the test ends
 * the request through finish() or fail(). A record stays in the list after its request object is
 * gone, so its fields can still be checked. It leaves the pending state once, by an answer or by a
 * cancel.
 */
#include "FakeHttpClient.h"

namespace {
class FakeRequest : public HttpRequest {
public:
    explicit FakeRequest(std::shared_ptr<FakeHttpClient::Record> record)
        : record(std::move(record))
    {
    }
    ~FakeRequest() override { cancel(); }
    void cancel() override
    {
        // The destructor comes here too, so dropping an unanswered request cancels it, while an
        // answered one keeps its state.
        if (!record->answered)
            record->cancelled = true;
    }
    QUrl url() const override { return record->url; }

private:
    std::shared_ptr<FakeHttpClient::Record> record;
};
} // namespace

HttpRequestPtr FakeHttpClient::add(Method method, const QUrl& url, std::chrono::milliseconds timeout,
    HttpCallbacks callbacks, FormFields fields, MultipartForm form)
{
    auto record = std::make_shared<Record>(
        Record { method, url, timeout, std::move(fields), std::move(form), std::move(callbacks) });
    records.push_back(record);
    return std::make_unique<FakeRequest>(record);
}

HttpRequestPtr FakeHttpClient::get(
    const QUrl& url, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    return add(Method::Get, url, timeout, std::move(callbacks));
}

HttpRequestPtr FakeHttpClient::postForm(
    const QUrl& url, const FormFields& fields, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    return add(Method::PostForm, url, timeout, std::move(callbacks), fields);
}

HttpRequestPtr FakeHttpClient::postMultipart(
    const QUrl& url, const MultipartForm& form, std::chrono::milliseconds timeout, HttpCallbacks callbacks)
{
    return add(Method::PostMultipart, url, timeout, std::move(callbacks), {}, form);
}

int FakeHttpClient::pendingCount() const
{
    int pending = 0;
    for (const auto& record : records)
        pending += (!record->answered && !record->cancelled) ? 1 : 0;
    return pending;
}

void FakeHttpClient::finish(int index, const QByteArray& body, int status)
{
    // at() throws when there is no such request, as finishLast() does on an empty list. The copied
    // pointer stays valid if the callback makes new requests and the vector grows.
    auto record = records.at(index);
    if (record->cancelled || record->answered)
        return;
    // Marked before the callback, which may destroy its own request without that counting as a
    // cancel.
    record->answered = true;
    HttpResponse response { status, body, QString::fromLatin1(body) };
    // Any status ends up here, 404 as well; onFailed is called only by fail().
    if (record->callbacks.onFinished)
        record->callbacks.onFinished(response);
}

void FakeHttpClient::fail(int index, const QString& description, bool timedOut)
{
    auto record = records.at(index);
    if (record->cancelled || record->answered)
        return;
    record->answered = true;
    if (record->callbacks.onFailed)
        record->callbacks.onFailed(HttpError { description, timedOut });
}
