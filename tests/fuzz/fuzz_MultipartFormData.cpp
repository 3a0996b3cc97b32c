// Multipart form bodies of uploads: any bytes give parts that lie inside the
// body, or a refusal; never a crash.
#include "platform/http/MultipartFormData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // A first line, when there is one, is taken as the content type.
    const int lineEnd = body.indexOf('\n');
    const QByteArray contentType
        = lineEnd < 0 ? QByteArray("multipart/form-data; boundary=b") : body.left(lineEnd);
    const auto boundary = MultipartFormData::boundary(contentType);
    const QByteArray rest = lineEnd < 0 ? body : body.mid(lineEnd + 1);
    QString error;
    if (const auto parts = MultipartFormData::parse(rest, boundary.value_or(QByteArray("b")), &error)) {
        qsizetype total = 0;
        for (const MultipartPart& part : *parts)
            total += part.data.size();
        if (total > rest.size())
            __builtin_trap();
        (void)MultipartFormData::find(*parts, QStringLiteral("frame"));
    } else if (error.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
