// Only a 2xx answer of the service is a success: any other status reaches the
// failure handler, as when no answer came. Pure function; any thread.
#pragma once

#include "platform/http/HttpClient.h"

namespace AnswerStatus {
// `callbacks` with onFinished kept for 2xx answers; other answers go to
// onFailed with a description that names the status.
HttpCallbacks successOnly2xx(HttpCallbacks callbacks);
} // namespace AnswerStatus
