/*
 * Checks an incremental HTTP request parser with whole, split, oversized and malformed input.
 * Bytes go in through feed(), which answers how many it used; at RequestReady nothing more is used
 * until takeRequest() hands the request over, while Failed comes with an HTTP status. The
 * table-driven tests run that cycle through parse() with several piece sizes, so a result may not
 * depend on where the input was cut. The pipelining and Expect tests drive a parser directly,
 * because there the order of calls is itself under test.
 */
#include "platform/http/HttpRequestParser.h"

#include <QtTest>

namespace {
using State = HttpRequestParser::State;

// Keeps what the parser ended with, since the parser lives only inside parse(). The state decides
// which member carries a result: request for RequestReady, errorStatus for Failed. With NeedMore
// both keep their defaults.
struct Outcome {
    State state = State::NeedMore;
    HttpServerRequest request;
    int errorStatus = 0;
};

// Feeds the bytes in pieces of `piece` (0: all at once) until a request or an error.
Outcome parse(const QByteArray& bytes, int piece, qint64 maxBody = 1024)
{
    // The first limit is for the head, the second for the body. The tables place input exactly at
    // the head limit and one byte beyond either limit.
    HttpRequestParser parser({ 8 * 1024, maxBody });
    int offset = 0;
    while (offset < bytes.size() && parser.state() == State::NeedMore) {
        // The last piece shrinks to what is left: with 38 bytes and a piece of 7, offset 35 leaves
        // 3.
        const int size = piece > 0 ? qMin(piece, bytes.size() - offset) : bytes.size() - offset;
        const std::size_t used = parser.feed(bytes.constData() + offset, static_cast<std::size_t>(size));
        // Advances by what was used, not by what was offered, so unread bytes are offered again.
        // If nothing was used there is no progress, and without the break the loop could spin
        // forever.
        offset += static_cast<int>(used);
        if (used == 0)
            break;
    }
    Outcome outcome;
    outcome.state = parser.state();
    if (parser.state() == State::RequestReady)
        outcome.request = parser.takeRequest();
    if (parser.state() == State::Failed)
        outcome.errorStatus = parser.errorStatus();
    return outcome;
}

// Builds a valid GET whose head, blank line included, is exactly `total` bytes, by padding one
// header. The fixed text takes 24 + 4 bytes, so a total of 8192 gets 8164 fill characters; `total`
// must be at least 28.
QByteArray headOfSize(int total)
{
    const QByteArray start = "GET / HTTP/1.1\r\nX-Fill: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(total - start.size() - end.size(), 'a') + end;
}
} // namespace

class TestHttpRequestParser : public QObject {
    Q_OBJECT
private slots:
    void parsesRequests_data()
    {
        // A row's values must match these columns in order and type. The literals are wrapped
        // because Qt Test stores a bare string literal as a QString, which a QByteArray column
        // does not accept.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepAlive");

        QTest::newRow("plain get") << QByteArray("GET /test.cgi HTTP/1.1\r\nHost: a\r\n\r\n")
                                   << QByteArray("GET") << QByteArray("/test.cgi") << QByteArray() << true;
        // The target stays raw: %7C is not decoded, + does not become a space and the second
        // question mark survives.
        QTest::newRow("target kept as received")
            << QByteArray("GET /command.cgi?stopbroadcasting%7Cab+c?x HTTP/1.1\r\n\r\n") << QByteArray("GET")
            << QByteArray("/command.cgi?stopbroadcasting%7Cab+c?x") << QByteArray() << true;
        // Without a Connection header the version decides: 1.0 closes, 1.1 stays open. The next
        // two rows show the header overriding either default.
        QTest::newRow("http 1.0 closes") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray("GET")
                                         << QByteArray("/") << QByteArray() << false;
        QTest::newRow("http 1.0 keep-alive") << QByteArray("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")
                                             << QByteArray("GET") << QByteArray("/") << QByteArray() << true;
        QTest::newRow("connection close") << QByteArray("GET / HTTP/1.1\r\nConnection: close\r\n\r\n")
                                          << QByteArray("GET") << QByteArray("/") << QByteArray() << false;
        QTest::newRow("post with length")
            << QByteArray("POST /register.php HTTP/1.1\r\nContent-Length: 5\r\n\r\nab=cd")
            << QByteArray("POST") << QByteArray("/register.php") << QByteArray("ab=cd") << true;
        // Chunks of 3 and 2 bytes join to "abcde"; the size lines and their line ends must not
        // leak into the body. The zero chunk and the blank line after it end the request.
        QTest::newRow("chunked body")
            << QByteArray(
                   "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")
            << QByteArray("POST") << QByteArray("/x") << QByteArray("abcde") << true;
        QTest::newRow("head at the limit")
            << headOfSize(8 * 1024) << QByteArray("GET") << QByteArray("/") << QByteArray() << true;
    }
    void parsesRequests()
    {
        QFETCH(QByteArray, bytes);
        // One byte at a time cuts within every line end and chunk size; seven puts the cuts at
        // other places than the line structure does.
        for (int piece : { 0, 1, 7 }) {
            const Outcome outcome = parse(bytes, piece);
            QCOMPARE(outcome.state, State::RequestReady);
            // QTEST compares with the named column of the current row, so these four columns need
            // no QFETCH.
            QTEST(outcome.request.method, "method");
            QTEST(outcome.request.target, "target");
            QTEST(outcome.request.body, "body");
            QTEST(outcome.request.keepAlive, "keepAlive");
        }
    }

    void refusesHostileInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("garbage") << QByteArray("\x01\x02\xff garbage\r\n\r\n") << 400;
        QTest::newRow("bad version") << QByteArray("GET / HTTP/x.y\r\n\r\n") << 400;
        QTest::newRow("bad header") << QByteArray("GET / HTTP/1.1\r\nBad Header\r\n\r\n") << 400;
        // One byte more than the accepted "head at the limit" row, which pins the limit as
        // inclusive.
        QTest::newRow("head over the limit") << headOfSize(8 * 1024 + 1) << 431;
        // These 20005 bytes contain no line end, so the limit has to apply to an unfinished head;
        // waiting for its end would buffer without bound.
        QTest::newRow("endless head") << QByteArray("GET /") + QByteArray(20000, 'a') << 431;
        // No body bytes follow: the declared 1025 alone, one over the limit of 1024, must bring
        // the refusal.
        QTest::newRow("declared body too large")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1025\r\n\r\n") << 413;
        // Hexadecimal 401 is 1025, again one over the limit. A chunked body declares no total in
        // its head, so the limit has to be applied while chunks are read.
        QTest::newRow("chunked body too large")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n401\r\n")
                + QByteArray(1025, 'b')
            << 413;
        // A number with trailing characters is refused as a whole; reading it as 12 would misplace
        // the end of the body.
        QTest::newRow("bad content length")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n") << 400;
    }
    void refusesHostileInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        for (int piece : { 0, 1, 100 }) {
            const Outcome outcome = parse(bytes, piece);
            // The state is compared first, so input that merely leaves the parser waiting is
            // reported as such and not as a wrong status.
            QCOMPARE(outcome.state, State::Failed);
            QCOMPARE(outcome.errorStatus, status);
        }
    }

    void keepsHeadersInOrderAndFindsThemByName()
    {
        const Outcome outcome = parse(
            "GET / HTTP/1.1\r\nHost: h\r\nAuthorization:  Basic dTpw \r\nX-Two: 1\r\nx-two: 2\r\n\r\n", 3);
        // Both spellings of X-Two stay separate entries, which makes four. The comparison also
        // guards the index on the next line, since a failed QCOMPARE leaves the test.
        QCOMPARE(outcome.request.headers.size(), std::size_t(4));
        QCOMPARE(outcome.request.headers[1].first, QByteArray("Authorization"));
        // Names match in any case and the spaces around the value are gone. Of the two X-Two
        // headers the lookup below answers the first, "1".
        QCOMPARE(*outcome.request.header("authorization"), QByteArray("Basic dTpw"));
        QCOMPARE(*outcome.request.header("X-TWO"), QByteArray("1"));
        // A header that was not sent gives an empty result, so callers must test it before
        // dereferencing.
        QVERIFY(!outcome.request.header("Missing"));
        QCOMPARE(outcome.request.basicCredentials()->user, QStringLiteral("u"));
        QCOMPARE(outcome.request.basicCredentials()->password, QStringLiteral("p"));
    }

    void stopsAfterEachPipelinedRequest()
    {
        const QByteArray bytes = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n";
        HttpRequestParser parser({});
        // Both requests are offered at once, 19 bytes each, but the parser stops at the end of the
        // first and leaves the second to the caller.
        const std::size_t first = parser.feed(bytes.constData(), std::size_t(bytes.size()));
        QCOMPARE(parser.state(), State::RequestReady);
        // A finished request that has not been taken blocks further input: even one byte is
        // refused.
        QCOMPARE(parser.feed(bytes.constData() + first, 1), std::size_t(0));
        QCOMPARE(parser.takeRequest().target, QByteArray("/a"));
        // Taking the request made the parser ready again, so the same object goes on exactly where
        // the first call stopped.
        const std::size_t second = parser.feed(bytes.constData() + first, std::size_t(bytes.size()) - first);
        QCOMPARE(first + second, std::size_t(bytes.size()));
        QCOMPARE(parser.takeRequest().target, QByteArray("/b"));
        QCOMPARE(parser.state(), State::NeedMore);
    }

    void asksForContinueOnceForAnAcceptableBody()
    {
        const QByteArray head = "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n";
        HttpRequestParser parser({ 8 * 1024, 10 });
        parser.feed(head.constData(), std::size_t(head.size()));
        // Asked between head and body, as a client sending Expect may hold the body back until it
        // is answered. The length of 3 fits the limit of 10. Asking clears the request, so a
        // second 100 Continue is never sent.
        QVERIFY(parser.takeContinueRequest());
        QVERIFY(!parser.takeContinueRequest());
        parser.feed("abc", 3);
        QCOMPARE(parser.takeRequest().body, QByteArray("abc"));
    }

    void pathAndQuerySplitAtTheFirstQuestionMark()
    {
        // Only the target is filled in; path() and query() derive their results from it and need
        // no parser.
        HttpServerRequest request;
        request.target = "/login.php?user=a?b&x";
        QCOMPARE(request.path(), QByteArray("/login.php"));
        QCOMPARE(request.query(), QByteArray("user=a?b&x"));
        // Without a question mark the whole target is the path and the query is empty.
        request.target = "/plain";
        QCOMPARE(request.path(), QByteArray("/plain"));
        QCOMPARE(request.query(), QByteArray());
    }
};

// Creates no application object, so the tests must not rely on an event loop. The .moc file has to
// be included because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestHttpRequestParser)
#include "tst_HttpRequestParser.moc"
