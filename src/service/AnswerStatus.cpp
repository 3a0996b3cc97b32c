/*
 * Wraps a pair of HTTP callbacks so that an answer such as 302 or 404 runs the failure handler
 * instead of the success handler.
 */
#include "service/AnswerStatus.h"

#include <utility>

HttpCallbacks AnswerStatus::successOnly2xx(HttpCallbacks callbacks)
{
    // Used by both paths, so the wrapper holds a copy.
    auto failed = std::move(callbacks.onFailed);
    auto finished = [finished = std::move(callbacks.onFinished), failed](const HttpResponse& response) {
        if (response.status >= 200 && response.status < 300) {
            if (finished)
                finished(response);
        } else if (failed) {
            failed(HttpError {
                QStringLiteral("The service answered with HTTP status %1").arg(response.status), false });
        }
    };
    return HttpCallbacks { std::move(finished), std::move(failed) };
}
