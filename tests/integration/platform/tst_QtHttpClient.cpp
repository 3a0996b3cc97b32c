/*
 * Exercises QtHttpClient against a server on the loopback interface and checks what a caller sees:
 * status, body, decoded text, the bytes that reach the server, and how a failure is told. Most
 * cases take the same path: the server gets a responder, a request goes out with callbacks that
 * record into an Outcome, and the event loop runs until one of them has fired. The outcome and the
 * server's list of received requests are compared only after that. The request handle stays in a
 * local variable meanwhile, since letting go of it early silences the callbacks, as the later
 * cases show.
 */
#include "LoopbackHttpServer.h"

#include "platform/http/QtHttpClient.h"

#include <QTcpServer>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

using namespace std::chrono_literals;

namespace {
// Collects what a request's callbacks deliver. Both callbacks add to the same counter, so a test
// can prove that exactly one of them ran, or none.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    int calls = 0;
    // True after a failure as well, so a wait ends as soon as the request does and the checks that
    // follow tell which way it went.
    bool done() const { return calls > 0; }
    // The callbacks hold a pointer to this object, so it must stay in place for as long as the
    // request may call back. The tests declare the Outcome before the request handle, which is
    // therefore destroyed first.
    HttpCallbacks callbacks()
    {
        return HttpCallbacks { [this](const HttpResponse& r) {
                                  response = r;
                                  ++calls;
                              },
            [this](const HttpError& e) {
                error = e;
                ++calls;
            } };
    }
};
} // namespace

class TestQtHttpClient : public QObject {
    Q_OBJECT
private slots:
    // A 404 or 500 is still an answer: it must arrive through the response callback with its body,
    // not as an error.
    void getDeliversStatusAndBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("ok") << 200;
        QTest::newRow("not found") << 404;
        QTest::newRow("server error") << 500;
    }
    void getDeliversStatusAndBody()
    {
        QFETCH(int, status);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([status](const auto&) { return LoopbackHttpServer::response(status, "a;b\nc"); });
        QtHttpClient client;
        Outcome outcome;
        auto request = client.get(server.url("/login.php?user=u&pass=p"), 5s, outcome.callbacks());
        // The wait is longer than the request's own 5 s limit, so a request that hangs ends as a
        // recorded time-out and not as an unexplained failed wait.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->status, status);
        QCOMPARE(outcome.response->body, QByteArray("a;b\nc"));
        QCOMPARE(outcome.response->text, QString("a;b\nc"));
        QCOMPARE(server.received.size(), size_t(1));
        QCOMPARE(server.received[0].method, QByteArray("GET"));
        QCOMPARE(server.received[0].target, QByteArray("/login.php?user=u&pass=p"));
        QCOMPARE(request->url(), server.url("/login.php?user=u&pass=p"));
    }

    void textFollowsDeclaredCharset_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8") << QByteArray("text/plain; charset=utf-8") << QByteArray("caf\xc3\xa9")
                               << QString::fromUtf8("caf\xc3\xa9");
        QTest::newRow("quoted") << QByteArray("text/html;charset=\"UTF-8\"") << QByteArray("\xc3\xa9")
                                << QString::fromUtf8("\xc3\xa9");
        // Without a charset each byte becomes one character: these five bytes give five
        // characters, while the same bytes in the utf-8 row give four, because there c3 a9 is a
        // single letter.
        QTest::newRow("none is latin-1")
            << QByteArray("text/plain") << QByteArray("caf\xc3\xa9") << QString::fromLatin1("caf\xc3\xa9");
        QTest::newRow("unknown is latin-1") << QByteArray("text/plain; charset=x-no-such")
                                            << QByteArray("\xe9") << QString::fromLatin1("\xe9");
        QTest::newRow("latin-1 named") << QByteArray("text/plain; charset=ISO-8859-1") << QByteArray("\xe9")
                                       << QString::fromLatin1("\xe9");
    }
    void textFollowsDeclaredCharset()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder(
            [&](const auto&) { return LoopbackHttpServer::response(200, body, contentType); });
        QtHttpClient client;
        Outcome outcome;
        auto request = client.get(server.url("/"), 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->text, text);
    }

    // The expected body shows the escaping: '@' becomes %40, the two UTF-8 bytes of the umlaut
    // %C3%A4, a space %20 and not '+'. The '&' and '=' inside the last value become %26 and %3D,
    // so they can't be read as separators.
    void postFormSendsUtf8FieldsInOrder()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        QtHttpClient client;
        Outcome outcome;
        const FormFields fields { { "email", "a@b.example" },
            { "pass", QString::fromUtf8("p\xc3\xa4ss word") }, { "user", "z&x=1" } };
        auto request = client.postForm(server.url("/register.php"), fields, 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.response);
        QCOMPARE(server.received.size(), size_t(1));
        const auto& sent = server.received[0];
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.target, QByteArray("/register.php"));
        QVERIFY(sent.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
        QCOMPARE(sent.body, QByteArray("email=a%40b.example&pass=p%C3%A4ss%20word&user=z%26x%3D1"));
    }

    void postMultipartSendsFieldsThenFiles()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        QtHttpClient client;
        Outcome outcome;
        MultipartForm form;
        form.fields = { { "id", "42" }, { "path", "cams/7" } };
        // The length is given because the data holds a zero byte, at which a QByteArray made from
        // the bare literal would end. It counts 2 + 1 + 4 + 2 = 9 bytes.
        form.files = { { "frame", "frame.jpg", "image/jpeg", QByteArray("\xff\xd8\x00jpeg\xff\xd9", 9) } };
        auto request = client.postMultipart(server.url("/webcams2/Reflector"), form, 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.response);
        const auto& sent = server.received.at(0);
        QCOMPARE(sent.method, QByteArray("POST"));
        const QByteArray type = sent.headers.value("content-type");
        QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
        // An unquoted boundary of letters and digits, which every form parser reads.
        QVERIFY2(QRegularExpression("^multipart/form-data; boundary=[A-Za-z0-9]+$").match(QString::fromLatin1(type)).hasMatch(),
                 type.constData());
        // The delimiter in the body is the header's boundary with two dashes before it:
        // boundary=abc gives --abc.
        const QByteArray boundary = "--" + type.mid(type.indexOf('=') + 1);
        const int id = sent.body.indexOf("Content-Disposition: form-data; name=\"id\"\r\n\r\n42\r\n");
        const int path = sent.body.indexOf("Content-Disposition: form-data; name=\"path\"\r\n\r\ncams/7\r\n");
        const int frame = sent.body.indexOf("name=\"frame\"; filename=\"frame.jpg\"");
        // indexOf gives -1 for a missing part, so this chain checks both presence and order: a
        // missing path or frame can't be greater than a position above 0.
        QVERIFY(id > 0 && path > id && frame > path);
        QVERIFY(sent.body.indexOf("Content-Type: image/jpeg") > frame);
        // 15 bytes are the blank line's 4, the file's 9 and the closing line end's 2. The final
        // delimiter straight after them shows that the file is the last part and arrived
        // unchanged.
        QVERIFY(sent.body.contains(QByteArray("\r\n\r\n\xff\xd8\x00jpeg\xff\xd9\r\n", 15) + boundary + "--"));
    }

    void failsOnlyWhenNoResponseArrives_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("closed before any reply") << LoopbackHttpServer::hangUp();
        QTest::newRow("body cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort");
        // The declared length matches the ten bytes sent, so the transfer itself is complete and
        // what fails is the unpacking.
        QTest::newRow("corrupt compressed body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 10\r\n\r\nnotgzipped");
    }
    void failsOnlyWhenNoResponseArrives()
    {
        QFETCH(QByteArray, answer);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([&](const auto&) { return answer; });
        QtHttpClient client;
        Outcome outcome;
        auto request = client.get(server.url("/"), 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.error);
        // The failure has to come from the broken answer itself, not from the 5 s limit running
        // out.
        QVERIFY(!outcome.error->timedOut);
        QVERIFY(!outcome.error->description.isEmpty());
    }

    void refusedConnectionFails()
    {
        // Port 0 lets the system pick a free port. Closing the probe again leaves a port number on
        // which nothing listens, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QtHttpClient client;
        Outcome outcome;
        auto request
            = client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->description, QString("Connection refused"));
    }

    void silentServerTimesOut()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([](const auto&) { return QByteArray(); });
        QtHttpClient client;
        Outcome outcome;
        auto request = client.get(server.url("/hb.php?"), 200ms, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 10000);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.error);
        QVERIFY(outcome.error->timedOut);
        QCOMPARE(outcome.error->description, QString("The request timed out"));
    }

    // The order matters: the request must have reached the server before it is dropped, or nothing
    // would be in flight. After the connection is seen to close, pending events are run so that a
    // late callback would still be counted.
    void destroyingTheRequestDetachesIt()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([](const auto&) { return QByteArray(); });
        QtHttpClient client;
        Outcome outcome;
        auto request = client.get(server.url("/getServers.php?id=1"), 5s, outcome.callbacks());
        QTRY_VERIFY_WITH_TIMEOUT(!server.received.empty(), 10000);
        request.reset();
        QTRY_VERIFY_WITH_TIMEOUT(server.openConnections() == 0, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(outcome.calls, 0);
    }

    void callbackMayDestroyItsRequest()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        QtHttpClient client;
        HttpRequestPtr request;
        bool finished = false;
        request = client.get(server.url("/"), 5s,
            HttpCallbacks { [&](const HttpResponse&) {
                               // The lambda still uses its captures after this line, so the client
                               // has to keep the callback alive until it returns, even though the
                               // request it belongs to is gone.
                               request.reset();
                               finished = true;
                           },
                {} });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QVERIFY(!request);
    }

    // The client dies with the request in flight and the handle is released after it. Neither step
    // may crash or run a callback.
    void requestMayOutliveItsClient()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([](const auto&) { return QByteArray(); });
        Outcome outcome;
        HttpRequestPtr request;
        {
            QtHttpClient client;
            request = client.get(server.url("/"), 5s, outcome.callbacks());
            QTRY_VERIFY_WITH_TIMEOUT(!server.received.empty(), 10000);
        }
        request.reset();
        QCOMPARE(outcome.calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestQtHttpClient)
#include "tst_QtHttpClient.moc"
