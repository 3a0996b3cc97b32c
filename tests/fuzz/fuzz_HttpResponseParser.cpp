// The upload client's answer parser against arbitrary server bytes: it must
// never crash, never use more than it was given, never hold more than its
// body limit, and read an answer the same whether the bytes come at once or
// one at a time.
#include "platform/http/HttpResponseParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Reading {
    HttpResponseParser::State state;
    int status;
    QByteArray body;
    std::size_t used;
};

Reading readAll(const char* data, std::size_t size, std::size_t step)
{
    HttpResponseParser parser;
    std::size_t used = 0;
    while (used < size && parser.state() == HttpResponseParser::State::NeedMore) {
        const std::size_t piece = std::min(step, size - used);
        const std::size_t taken = parser.feed(data + used, piece);
        check(taken <= piece);
        used += taken;
        if (taken < piece)
            break;
    }
    if (parser.state() == HttpResponseParser::State::NeedMore)
        parser.finish();
    check(parser.body().size() <= HttpResponseParser::maxBodyBytes);
    if (parser.state() != HttpResponseParser::State::NeedMore)
        check(parser.feed(data, size) == 0);
    return { parser.state(), parser.status(), parser.body(), used };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const Reading whole = readAll(bytes, size, size ? size : 1);
    const Reading byByte = readAll(bytes, size, 1);
    check(whole.state == byByte.state);
    if (whole.state == HttpResponseParser::State::Complete) {
        check(whole.status == byByte.status);
        check(whole.body == byByte.body);
        check(whole.used == byByte.used);
    }
    return 0;
}
