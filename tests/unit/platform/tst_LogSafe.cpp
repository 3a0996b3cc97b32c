/*
 * Checks how text from outside is made fit for one line of the log. Characters that could break or
 * disguise the line become visible escapes, and the result is cut at a limit with a count of what
 * was left out. The escapes count against that limit, so escaping and cutting have to work
 * together, character by character. Strings and raw bytes go through the same rules, bytes being
 * read as Latin-1.
 */
#include "platform/LogSafe.h"

#include <QtTest>

class TestLogSafe : public QObject {
    Q_OBJECT
private slots:
    void escapes_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain text stays") << "startbroadcasting|42"
                                          << "startbroadcasting|42";
        QTest::newRow("letters beyond ASCII stay")
            << QStringLiteral("Caf\u00e9 \u6f22 \U0001F4F7") << QStringLiteral("Caf\u00e9 \u6f22 \U0001F4F7");
        // Only the line break is changed. That is enough to keep the forged entry inside the line
        // it was logged in.
        QTest::newRow("a forged line") << "x\n[2026-01-01 00:00:00] [zelvanor] [error] forged"
                                       << "x\\n[2026-01-01 00:00:00] [zelvanor] [error] forged";
        QTest::newRow("carriage return and tab") << "a\rb\tc"
                                                 << "a\\rb\\tc";
        // The length is given because a C string would end at the NUL.
        QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << "a\\x00b";
        QTest::newRow("escape and DEL") << "\x1b[31mred\x7f"
                                        << "\\x1b[31mred\\x7f";
        // Up to 0xff an escape has two digits after x; beyond that it has four after u, as in the
        // next rows.
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << "a\\x85b";
        QTest::newRow("line separator") << QStringLiteral("a\u2028b\u2029c") << "a\\u2028b\\u2029c";
        QTest::newRow("direction override") << QStringLiteral("a\u202eb\u2066c") << "a\\u202eb\\u2066c";
        // Half a pair has no valid UTF-8 form and is escaped, while the whole pair in the second
        // row stays.
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << "\\ud800";
        // Without the doubling, a typed backslash and n would look the same as an escaped line
        // break.
        QTest::newRow("a backslash is doubled, so escapes cannot be faked") << "a\\nb"
                                                                            << "a\\\\nb";
        QTest::newRow("empty") << ""
                               << "";
    }
    void escapes()
    {
        QFETCH(QString, outside);
        QFETCH(QString, logged);
        QCOMPARE(LogSafe::text(outside), logged);
    }

    void bytesAreReadAsLatin1()
    {
        // The length of 17 takes in the final NUL: 14 plain characters, the line break, 0xe9 and
        // the NUL. The byte 0xe9 becomes one letter.
        QCOMPARE(LogSafe::text(QByteArray("/command.cgi?x\n\xe9\x00", 17)),
            QStringLiteral("/command.cgi?x\\n\u00e9\\x00"));
    }

    void cutsLongTextWithAMark_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("logged");
        // Text of just the limit, 256 characters, which must come back without a mark.
        const QString exact(LogSafe::maxLoggedChars, QLatin1Char('a'));
        QTest::newRow("exactly the limit") << exact << exact;
        QTest::newRow("one more") << exact + "b" << exact + "...[1 more characters]";
        // 102400 characters less the 256 kept leaves 102144 for the mark.
        QTest::newRow("100 KB") << QString(100 * 1024, QLatin1Char('n'))
                                << QString(LogSafe::maxLoggedChars, QLatin1Char('n'))
                + QStringLiteral("...[%1 more characters]").arg(100 * 1024 - LogSafe::maxLoggedChars);
        // The escapes count against the limit: the logged piece stays bounded.
        QTest::newRow("escapes fill it")
            << QString(200, QLatin1Char('\n')) << QString("\\n").repeated(128) + "...[72 more characters]";
        // A character is never cut in half: the escape or the pair goes whole.
        QTest::newRow("no half escape") << exact.left(255) + "\n"
                                        << exact.left(255) + "...[1 more characters]";
        // 255 characters and a pair make 257, one too many. The pair goes as a whole and counts as
        // 2, since the count is in UTF-16 units.
        QTest::newRow("no half pair")
            << exact.left(255) + QStringLiteral("\U0001F4F7") << exact.left(255) + "...[2 more characters]";
    }
    void cutsLongTextWithAMark()
    {
        QFETCH(QString, outside);
        QFETCH(QString, logged);
        QCOMPARE(LogSafe::text(outside), logged);
        // The same rows again through the overload for bytes. The 40 leave room for the mark,
        // which takes 27 characters for the 100 KB row.
        QCOMPARE(LogSafe::text(outside.toLatin1()).size() <= LogSafe::maxLoggedChars + 40, true);
    }

    void aHugeValueIsCutWithoutReadingItAll()
    {
        // 100 MB of one letter; the mark has to give 104857600 - 256 = 104857344 characters.
        const QByteArray huge(100 * 1024 * 1024, 'c');
        QCOMPARE(LogSafe::text(huge),
            QString(LogSafe::maxLoggedChars, QLatin1Char('c'))
                + QStringLiteral("...[%1 more characters]").arg(huge.size() - LogSafe::maxLoggedChars));
    }
};

QTEST_GUILESS_MAIN(TestLogSafe)
#include "tst_LogSafe.moc"
