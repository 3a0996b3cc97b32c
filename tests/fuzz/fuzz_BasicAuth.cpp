// The basic-auth header of the station's own server: any value is read as
// credentials or refused, never a crash; what is read survives a re-encoding,
// and the constant-time comparison agrees with plain equality.
#include "platform/http/BasicAuth.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray value(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (const auto credentials = BasicAuth::parse(value)) {
        if (credentials->user.contains(QLatin1Char(':')))
            __builtin_trap();
        const QByteArray again
            = "Basic " + (credentials->user.toUtf8() + ':' + credentials->password.toUtf8()).toBase64();
        const auto reread = BasicAuth::parse(again);
        if (!reread || reread->user != credentials->user || reread->password != credentials->password)
            __builtin_trap();
    }
    const QByteArray first = value.left(value.size() / 2);
    const QByteArray second = value.mid(value.size() / 2);
    const bool equal = BasicAuth::equalConstantTime(first, second);
    if (equal != (first == second) || equal != BasicAuth::equalConstantTime(second, first)
        || !BasicAuth::equalConstantTime(value, value))
        __builtin_trap();
    return 0;
}
