/*
 * Checks how text from a remote command becomes values: the message is split at its bars and
 * searched for command words, and small parsers turn single fields into a truth value, a number or
 * a group of settings. The number and truth parsers accept odd input and fall back to 0 or false,
 * while the settings parser refuses a list that is too short. The tables fix these lenient rules
 * case by case.
 */
#include "remote/CommandMessage.h"

#include <QtTest>

#include <limits>

// Lets a list of command words travel through a test data column, which stores its values as
// QVariant. It has to stand before the first use of the type there.
Q_DECLARE_METATYPE(std::vector<CommandWord>)

class TestCommandMessage : public QObject {
    Q_OBJECT
private slots:
    void splitsAtEveryBarKeepingEmptyFields()
    {
        // Three bars make four fields. The second is the camera and the third the argument; an
        // empty field is present and empty, unlike one that is missing.
        const auto message = CommandMessage::parse(QStringLiteral("changecamera||2|"));
        QCOMPARE(message.fields, QStringList({ "changecamera", "", "2", "" }));
        QCOMPARE(*message.cameraId(), QString());
        QCOMPARE(*message.argument(), QStringLiteral("2"));
    }
    void missingFieldsAreAbsent()
    {
        const auto message = CommandMessage::parse(QStringLiteral("hello there"));
        QVERIFY(!message.cameraId());
        QVERIFY(!message.argument());
    }
    void findsWords_data()
    {
        using W = CommandWord;
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<CommandWord>>("words");
        QTest::newRow("start") << "startbroadcasting|C1" << std::vector<W> { W::StartBroadcasting };
        // Words are looked for in the whole text, not just in the first field, and the result
        // keeps a fixed order: "changesettings" comes first in the text but last in the list.
        QTest::newRow("anywhere") << "changesettings|C1|stopbroadcasting;1;0;1"
                                  << std::vector<W> { W::StopBroadcasting, W::ChangeSettings };
        QTest::newRow("fixed order") << "stopbroadcasting startbroadcasting|C1"
                                     << std::vector<W> { W::StartBroadcasting, W::StopBroadcasting };
        QTest::newRow("all")
            << "changesettings changecamera quitthebroadcasternowplease stopbroadcasting startbroadcasting"
            << std::vector<W> { W::StartBroadcasting, W::StopBroadcasting, W::Quit, W::ChangeCamera,
                   W::ChangeSettings };
        // The search is case-sensitive, so a word in capitals is no command.
        QTest::newRow("upper case") << "STARTBROADCASTING|C1" << std::vector<W> {};
        QTest::newRow("mixed case") << "StartBroadcasting|C1" << std::vector<W> {};
        QTest::newRow("none") << "hello|C1" << std::vector<W> {};
    }
    void findsWords()
    {
        QFETCH(QString, text);
        QFETCH(std::vector<CommandWord>, words);
        QVERIFY(CommandMessage::parse(text).words == words);
    }
    void boolText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        // Leading spaces, one sign and zeros are skipped, then the next character decides: y, t or
        // a digit from 1 to 9 in either case means true. "00t" is therefore true.
        const char* trues[] = { "1", "YES", "yes", "true", "T", "  y", "+1", "-7", "0009", "00t", "9z" };
        // "x1" fails at its first character, "0n" at the n after the zero, and "+" has nothing
        // left to decide on.
        const char* falses[] = { "0", "NO", "false", "", "   ", "-0", "+", "000", "x1", "n", "0n" };
        for (const char* t : trues)
            QTest::newRow(t) << QString::fromLatin1(t) << true;
        // The brackets keep the names of the empty and the blank row visible in the test output.
        for (const char* f : falses)
            QTest::newRow(qPrintable(QStringLiteral("[%1]").arg(QLatin1String(f))))
                << QString::fromLatin1(f) << false;
    }
    void boolText()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(boolFromText(text), value);
    }
    void intText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "2" << 2;
        QTest::newRow("space and sign") << "  +3" << 3;
        QTest::newRow("negative") << "-1" << -1;
        // Reading stops at the first character that is no digit, and what was read so far counts.
        QTest::newRow("trailing text") << "12abc" << 12;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        // Too large a number stops at the limit of int instead of wrapping round or becoming 0.
        QTest::newRow("huge") << "99999999999999999999" << std::numeric_limits<int>::max();
        QTest::newRow("huge negative") << "-99999999999999999999" << std::numeric_limits<int>::min();
    }
    void intText()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(intFromText(text), value);
    }
    void settingsList()
    {
        // The first four fields are the name and three switches, here on, off and on; a fifth is
        // ignored.
        const auto settings = parseSettingsList(QStringLiteral("Garden;1;0;YES;extra"));
        QVERIFY(settings);
        QCOMPARE(settings->name, QStringLiteral("Garden"));
        QVERIFY(settings->liveList);
        QVERIFY(!settings->liveThumb);
        QVERIFY(settings->secure);
        QVERIFY(!parseSettingsList(QStringLiteral("Garden;1;0")));
        // Three semicolons make four empty fields, which is enough: the number of fields is
        // checked, not their content.
        QVERIFY(parseSettingsList(QStringLiteral(";;;")));
    }
};

QTEST_GUILESS_MAIN(TestCommandMessage)
#include "tst_CommandMessage.moc"
