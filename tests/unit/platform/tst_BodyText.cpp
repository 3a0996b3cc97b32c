/*
 * Checks that an HTTP body is decoded by the charset its content type names, and that a missing or
 * unknown charset still gives readable text. The answers run through one loop in order, so a
 * charset kept from an earlier answer would spoil a later one.
 */
#include "platform/http/BodyText.h"

#include <QtTest>

class TestBodyText : public QObject {
    Q_OBJECT
private slots:
    // One after the other, as a station's answers come: each is read in its
    // own charset, whatever the one before named.
    void eachAnswerIsReadInItsOwnCharset()
    {
        // The euro sign tells ISO-8859-15 from ISO-8859-1, which has another character at that
        // byte.
        const QString word = QStringLiteral("Gr\u00fc\u00dfe \u20ac");
        const QByteArray utf8 = word.toUtf8();
        const QByteArray latin9 = QTextCodec::codecForName("ISO-8859-15")->fromUnicode(word);
        // The byte e9 alone is not valid UTF-8, so the fallback rows fail if UTF-8 is assumed.
        const struct {
            QByteArray body;
            QByteArray contentType;
            QString text;
        } answers[] = {
            { utf8, "text/plain; charset=utf-8", word },
            { latin9, "text/plain; charset=ISO-8859-15", word },
            { utf8, "text/plain;charset=\"UTF-8\"", word },
            { utf8, "text/plain; charset=utf-8", word },
            { QByteArray("caf\xe9"), "text/plain", QStringLiteral("caf\u00e9") },
            { QByteArray("caf\xe9"), "text/plain; charset=no-such-charset", QStringLiteral("caf\u00e9") },
            { latin9, "text/plain; charset=iso-8859-15", word },
        };
        for (const auto& answer : answers)
            QCOMPARE(BodyText::decode(answer.body, answer.contentType), answer.text);
    }
};

QTEST_APPLESS_MAIN(TestBodyText)
#include "tst_BodyText.moc"
