// The answer to one request, however the server frames it, fed whole and a
// byte at a time; what the connection may do afterwards.
#include "platform/http/HttpResponseParser.h"

#include <QtTest>

namespace {
// Whole lets one call see all the bytes; ByteByByte forces the parser to carry its state across
// every possible cut.
enum class Feed { Whole, ByteByByte };

// Feeds `answer` and, when `close` is set, the server's close after it; the bytes used.
std::size_t read(HttpResponseParser& parser, const QByteArray& answer, Feed feed, bool close)
{
    // Sums what the parser accepts rather than what it is offered, so a caller can tell where the
    // answer ended.
    std::size_t used = 0;
    if (feed == Feed::Whole) {
        used = parser.feed(answer.constData(), std::size_t(answer.size()));
    } else {
        // The loop does not stop at the end of the answer; bytes the parser declines simply add
        // nothing to the sum.
        for (int i = 0; i < answer.size(); ++i)
            used += parser.feed(answer.constData() + i, 1);
    }
    // finish() stands for the end of the connection. It completes an answer that has no other end
    // and fails one that was cut short, so it must come after the last byte.
    if (close)
        parser.finish();
    return used;
}
} // namespace

// A parser here handles one answer at a time: bytes go in until it is Complete or Failed, then the
// results are read, and reset() prepares it for the next answer.
class TestHttpResponseParser : public QObject {
    Q_OBJECT
private slots:
    void readsTheAnswerHoweverItIsFramed_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // True where only the close of the connection ends the answer; the test checks that such a
        // row is not complete before it.
        QTest::addColumn<bool>("serverCloses");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("a length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK") << false
                                  << 200 << QByteArray("OK") << true;
        // The extension after the semicolon is ignored and "3" still counts three bytes. The
        // trailer after the zero chunk is consumed but stays out of the body, which is 2 + 3
        // bytes.
        QTest::newRow("chunks and a trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "2\r\nOK\r\n3;note=x\r\n!!!\r\n0\r\nX-After: 1\r\n\r\n")
            << false << 200 << QByteArray("OK!!!") << true;
        // Neither a length nor chunks frame this body, so it runs until the close; such a
        // connection cannot be kept alive.
        QTest::newRow("until the server closes")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it") << true << 200
            << QByteArray("all of it") << false;
        // The 100 is only a forerunner. The parser has to pass over it and report the 201, and the
        // bytes of both count as used.
        QTest::newRow("an interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\nnew")
            << false << 201 << QByteArray("new") << true;
        // A 204 has no body by definition, so it completes at the blank line although no length is
        // given.
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << 204
                                    << QByteArray() << true;
        QTest::newRow("closing") << QByteArray(
            "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx")
                                 << false << 404 << QByteArray("x") << false;
        // The length ends this answer without a close, yet keepAlive is false because HTTP/1.0
        // stays open only on request. The next row makes that request.
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK") << false
                                  << 200 << QByteArray("OK") << false;
        QTest::newRow("HTTP/1.0 kept alive")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nOK") << false
            << 200 << QByteArray("OK") << true;
    }
    void readsTheAnswerHoweverItIsFramed()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, serverCloses);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepAlive);
        for (const Feed feed : { Feed::Whole, Feed::ByteByByte }) {
            HttpResponseParser parser;
            QVERIFY(!parser.started());
            // The close is held back here, so that the state can be examined between the last byte
            // and the end of the connection.
            QCOMPARE(read(parser, answer, feed, false), std::size_t(answer.size()));
            QVERIFY(parser.started());
            // Framed answers are complete by now. The row read until close must still be waiting,
            // or later body bytes would be lost.
            QCOMPARE(parser.state() == HttpResponseParser::State::Complete, !serverCloses);
            if (serverCloses)
                parser.finish();
            QCOMPARE(parser.state(), HttpResponseParser::State::Complete);
            QCOMPARE(parser.status(), status);
            QCOMPARE(parser.body(), body);
            QCOMPARE(parser.keepAlive(), keepAlive);
        }
    }

    void headersAreFoundInAnyCase()
    {
        HttpResponseParser parser;
        const QByteArray answer("HTTP/1.1 302 Found\r\nlocation:  /elsewhere \r\nContent-Length: 0\r\n\r\n");
        read(parser, answer, Feed::Whole, false);
        // The lookup ignores case, and the spaces on both sides of the value are removed.
        QCOMPARE(parser.header("Location"), QByteArray("/elsewhere"));
        // A missing header reads as an empty array, so this lookup does not tell it from one sent
        // without a value.
        QCOMPARE(parser.header("Content-Type"), QByteArray());
    }

    void bytesAfterTheAnswerAreLeftUnread()
    {
        HttpResponseParser parser;
        const QByteArray answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK");
        // Of the 52 bytes offered, the 40 of the first answer are used. The rest remains with the
        // caller, which must not treat it as consumed.
        QCOMPARE(read(parser, answer + "HTTP/1.1 200", Feed::Whole, false), std::size_t(answer.size()));
        QCOMPARE(parser.state(), HttpResponseParser::State::Complete);
        // Ready for the next request's answer.
        parser.reset();
        // The reused parser must count its bytes from the start again.
        QCOMPARE(read(parser, answer, Feed::Whole, false), std::size_t(answer.size()));
        QCOMPARE(parser.state(), HttpResponseParser::State::Complete);
        // A body left over from before reset() would show here as "OKOK".
        QCOMPARE(parser.body(), QByteArray("OK"));
    }

    void aBrokenAnswerFails_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("serverCloses");
        // The first line alone decides: it is no HTTP status line, so the failure comes without
        // waiting for a close.
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n") << false;
        QTest::newRow("a bad chunk size")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false;
        // No body bytes follow, so the declared length by itself has to exceed what the parser
        // accepts.
        QTest::newRow("too large") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n")
                                   << false;
        // Five of nine announced bytes arrived. Unlike the body read until close, this one has a
        // known length, so an early close is an error.
        QTest::newRow("closed within the body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort") << true;
        QTest::newRow("closed within the head") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true;
        // Nothing is fed at all; finish() on an untouched parser must fail as well.
        QTest::newRow("closed before a word") << QByteArray() << true;
    }
    void aBrokenAnswerFails()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, serverCloses);
        HttpResponseParser parser;
        read(parser, answer, Feed::Whole, serverCloses);
        QCOMPARE(parser.state(), HttpResponseParser::State::Failed);
        QVERIFY(!parser.errorText().isEmpty());
        // started() separates a connection closed without any answer from one that broke off
        // midway: it stays false only for the empty row.
        QCOMPARE(parser.started(), !answer.isEmpty());
    }
};

// The tests hand bytes over directly and use no socket or event loop, so no application object is
// needed.
QTEST_APPLESS_MAIN(TestHttpResponseParser)
#include "tst_HttpResponseParser.moc"
