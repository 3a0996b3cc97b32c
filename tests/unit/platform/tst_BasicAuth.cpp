/*
 * Checks HTTP Basic authentication from both sides: reading user and password out of a request
 * header, and building the 401 answer that asks for them. The text comparison for credentials and
 * the plain data responses with their serialized form are covered too. The functions keep no
 * state, so the tests can run in any order.
 */
#include "platform/http/BasicAuth.h"

#include <QtTest>

class TestBasicAuth : public QObject {
    Q_OBJECT
private slots:
    void parsesTheHeader_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << ("Basic " + QByteArray("anna:secret").toBase64()) << true << "anna"
                               << "secret";
        // The scheme name is matched without regard to case.
        QTest::newRow("scheme case") << ("basic " + QByteArray("a:b").toBase64()) << true << "a"
                                     << "b";
        // Only the first colon separates, so "a:b:c" is user a with password b:c.
        QTest::newRow("colon in password") << ("Basic " + QByteArray("a:b:c").toBase64()) << true << "a"
                                           << "b:c";
        // The colon is present, so this is valid with an empty password, unlike the row without a
        // colon.
        QTest::newRow("empty password") << ("Basic " + QByteArray("a:").toBase64()) << true << "a"
                                        << "";
        QTest::newRow("utf-8") << ("Basic " + QStringLiteral("j\u00f6rg:p\u00e4ss").toUtf8().toBase64())
                               << true << QStringLiteral("j\u00f6rg") << QStringLiteral("p\u00e4ss");
        QTest::newRow("no colon") << ("Basic " + QByteArray("anna").toBase64()) << false << ""
                                  << "";
        QTest::newRow("other scheme") << ("Digest " + QByteArray("a:b").toBase64()) << false << ""
                                      << "";
        // An exclamation mark is not part of the Base64 alphabet.
        QTest::newRow("bad base64") << QByteArray("Basic !!!") << false << ""
                                    << "";
        QTest::newRow("no value") << QByteArray("Basic") << false << ""
                                  << "";
        QTest::newRow("empty") << QByteArray() << false << ""
                               << "";
    }
    void parsesTheHeader()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        const auto credentials = BasicAuth::parse(value);
        QCOMPARE(bool(credentials), valid);
        // Rows marked invalid have no credentials to look into; their empty user and password
        // columns are only fillers.
        if (credentials) {
            QTEST(credentials->user, "user");
            QTEST(credentials->password, "password");
        }
    }

    void challengeIsA401WithTheRealm()
    {
        const HttpServerResponse response = BasicAuth::challenge(QStringLiteral("Cam \"1\""));
        QCOMPARE(response.status, 401);
        // The test takes the last header, so a header added after the challenge would break it.
        QCOMPARE(response.headers.back().first, QByteArray("WWW-Authenticate"));
        // Quotes in the realm are dropped, as one of them would end the quoted value early: Cam
        // "1" becomes Cam 1.
        QCOMPARE(response.headers.back().second, QByteArray("Basic realm=\"Cam 1\", charset=\"UTF-8\""));
    }

    void comparesWholeTexts()
    {
        QVERIFY(BasicAuth::equalConstantTime("secret", "secret"));
        QVERIFY(BasicAuth::equalConstantTime("", ""));
        QVERIFY(!BasicAuth::equalConstantTime("secret", "secreT"));
        // A matching beginning is not enough; texts of different length are never equal.
        QVERIFY(!BasicAuth::equalConstantTime("secret", "secret1"));
        QVERIFY(!BasicAuth::equalConstantTime("", "x"));
    }

    void dataResponsesFollowTheBodyRule()
    {
        const HttpServerResponse found = HttpServerResponse::data("OK");
        QCOMPARE(found.status, 200);
        QVERIFY(found.headers.empty());
        // The length counts the two bytes of the body. With true as the first argument no
        // Connection header is written; with false, as below, "Connection: close" is added.
        QCOMPARE(found.serialize(true, false), QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK"));
        // A default-constructed body means there is nothing to serve and gives 404, still with a
        // length of 0 so that the client does not wait for a body.
        const HttpServerResponse missing = HttpServerResponse::data(QByteArray());
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.serialize(false, false),
            QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    }
};

QTEST_APPLESS_MAIN(TestBasicAuth)
#include "tst_BasicAuth.moc"
