/*
 * Table tests for the text helpers behind the service calls: splitting a login reply into its
 * fields, hiding one field's value in a query, and percent-encoding a value. Each works on strings
 * alone, so no client, settings or platform is set up. The data methods hold the cases, and the
 * method of the same name runs once per row.
 */
#include "service/QueryText.h"
#include "service/ServiceReplies.h"

#include <QtTest>

using ServiceReplies::LoginReply;

// Test data columns keep their values in QVariant, which needs the enum declared as a metatype.
Q_DECLARE_METATYPE(LoginReply::Kind)

class TestServiceReplies : public QObject {
    Q_OBJECT
private slots:
    void loginReplies_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LoginReply::Kind>("kind");
        QTest::addColumn<QStringList>("values"); // user id, folder, cam id, reason
        QTest::newRow("accepted") << "OK;17;folder;C42" << LoginReply::Kind::Accepted
                                  << QStringList { "17", "folder", "C42", "" };
        // Fields are split at semicolons and never trimmed: the blanks around 17 and the line feed
        // after f survive, while the fifth field is dropped.
        QTest::newRow("accepted verbatim") << "OK; 17 ;f\n;C42;extra" << LoginReply::Kind::Accepted
                                           << QStringList { " 17 ", "f\n", "C42", "" };
        // The status is case-sensitive. "ok" is not "OK", so the second field is read as the
        // reason for a refusal.
        QTest::newRow("lower case ok")
            << "ok;bad login" << LoginReply::Kind::Refused << QStringList { "", "", "", "bad login" };
        QTest::newRow("refused") << "NO;Wrong password;x" << LoginReply::Kind::Refused
                                 << QStringList { "", "", "", "Wrong password" };
        // Success needs four fields. With three, the reply is Malformed and even the fields that
        // did arrive are left empty.
        QTest::newRow("short success")
            << "OK;17;folder" << LoginReply::Kind::Malformed << QStringList { "", "", "", "" };
        QTest::newRow("bare OK") << "OK" << LoginReply::Kind::Malformed << QStringList { "", "", "", "" };
        QTest::newRow("bare refusal")
            << "Database down" << LoginReply::Kind::Malformed << QStringList { "", "", "", "" };
        QTest::newRow("empty") << "" << LoginReply::Kind::Malformed << QStringList { "", "", "", "" };
    }
    void loginReplies()
    {
        QFETCH(QString, text);
        QFETCH(LoginReply::Kind, kind);
        QFETCH(QStringList, values);
        const LoginReply reply = ServiceReplies::parseLoginReply(text);
        QCOMPARE(reply.kind, kind);
        QCOMPARE(QStringList({ reply.userId, reply.folder, reply.camId, reply.reason }), values);
    }

    void maskField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("masked");
        QTest::newRow("sign-in") << "http://h/login.php?user=u&pass=secret&key=K"
                                 << "pass"
                                 << "http://h/login.php?user=u&pass=********&key=K";
        // An empty value gets the same eight stars, so the masked text does not show whether a
        // value was there or how long it was.
        QTest::newRow("empty value") << "http://h/login.php?user=u&pass=&key=K"
                                     << "pass"
                                     << "http://h/login.php?user=u&pass=********&key=K";
        QTest::newRow("last field") << "a=1&password=x%20y"
                                    << "password"
                                    << "a=1&password=********";
        // The field name must match as a whole: masking password leaves both pass and passes
        // alone.
        QTest::newRow("other field alone") << "pass=0&password=s&passes=2"
                                           << "password"
                                           << "pass=0&password=********&passes=2";
        QTest::newRow("first field") << "password=s&b=2"
                                     << "password"
                                     << "password=********&b=2";
    }
    void maskField()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, masked);
        QCOMPARE(QueryText::maskField(text, field), masked);
    }

    void encodeValue()
    {
        QCOMPARE(QueryText::encodeValue("Az09-._~"), QString("Az09-._~"));
        // Encoding works on UTF-8 bytes, so the single letter é becomes %C3%A9, and a space
        // becomes %20, not a plus sign.
        QCOMPARE(
            QueryText::encodeValue(QString::fromUtf8("a b&c=d#\xc3\xa9")), QString("a%20b%26c%3Dd%23%C3%A9"));
    }
};

QTEST_GUILESS_MAIN(TestServiceReplies)
#include "tst_ServiceReplies.moc"
