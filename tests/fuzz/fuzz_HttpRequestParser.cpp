// Request parsing of the embedded HTTP server: any bytes, in any split, end in
// a request, a clean refusal or a wish for more; never a crash or a loop.
#include "platform/http/HttpRequestParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses how the rest is cut into pieces.
    const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    const char* bytes = reinterpret_cast<const char*>(data);
    HttpRequestParser parser({ 1024, 4096 });
    std::size_t offset = size > 0 ? 1 : 0;
    while (offset < size) {
        const std::size_t length = piece < size - offset ? piece : size - offset;
        const std::size_t used = parser.feed(bytes + offset, length);
        if (used > length)
            __builtin_trap();
        offset += used;
        if (parser.state() == HttpRequestParser::State::RequestReady) {
            const HttpServerRequest request = parser.takeRequest();
            if (request.body.size() > 4096 || request.path().size() > request.target.size())
                __builtin_trap();
            (void)request.basicCredentials();
        } else if (parser.state() == HttpRequestParser::State::Failed) {
            const int status = parser.errorStatus();
            if (status != 400 && status != 413 && status != 431)
                __builtin_trap();
            break;
        } else if (used == 0) {
            __builtin_trap();
        }
    }
    return 0;
}
