// The "/command.cgi" target of the station's own server: any bytes give a
// command text or nothing, never a crash; a decoded text is never longer than
// its query, and plain queries come back unchanged.
#include "remote/MyHTTPConnection.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray query(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QByteArray target = "/command.cgi?" + query;
    const auto command = MyHTTPConnection::commandFromTarget(target);
    const QByteArray firstPiece = query.left(query.indexOf('?') < 0 ? query.size() : query.indexOf('?'));
    if (command && command->size() > firstPiece.size())
        __builtin_trap();
    if (!firstPiece.contains('%') && (!command || command->toLatin1() != firstPiece))
        __builtin_trap();
    if (MyHTTPConnection::commandFromTarget("/command.cgi" + QByteArray(query).replace('?', '_')))
        __builtin_trap();
    return 0;
}
