/*
 * Checks which log level is chosen at two moments. The first choice has just the option and
 * whether a set-up verb runs; the second also has the settings store, where the option still wins
 * over the setting. A setting that is no level gives Info and one warning, which the tests catch
 * with a LogCapture made before the call. A last case feeds in a long value with a line break to
 * see that the warning keeps its shape.
 */
#include "LogCapture.h"
#include "TestPlatform.h"

#include "app/LogLevelChoice.h"
#include "platform/Keys.h"

#include <QtTest>

// Lets the test tables hold a Log::Flag in a column. It has to stand at global scope, before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Log::Flag)

class TestLogLevelChoice : public QObject {
    Q_OBJECT
private slots:
    // An empty option means none was given. Only then does the verb matter: Error with one, Info
    // without, while "info" given to a verb yields Info.
    void atStart_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("setUpVerb");
        QTest::addColumn<Log::Flag>("level");
        QTest::newRow("a station: info") << QString() << false << Log::Flag::Info;
        QTest::newRow("a set-up verb: errors only") << QString() << true << Log::Flag::Error;
        QTest::newRow("debug") << QStringLiteral("debug") << false << Log::Flag::Verbose;
        QTest::newRow("a verb asked for info") << QStringLiteral("info") << true << Log::Flag::Info;
        QTest::newRow("warning") << QStringLiteral("warning") << false << Log::Flag::Warning;
        QTest::newRow("error") << QStringLiteral("error") << false << Log::Flag::Error;
    }

    void atStart()
    {
        QFETCH(QString, option);
        QFETCH(bool, setUpVerb);
        QFETCH(Log::Flag, level);
        QCOMPARE(LogLevelChoice::atStart(option, setUpVerb), level);
    }

    void forStation_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QVariant>("setting"); // invalid: not in the file
        QTest::addColumn<Log::Flag>("level");
        QTest::addColumn<bool>("warned");
        QTest::newRow("neither") << QString() << QVariant() << Log::Flag::Info << false;
        QTest::newRow("setting debug") << QString() << QVariant("debug") << Log::Flag::Verbose << false;
        // Spaces around the word and its capitals are ignored: " Warning " counts as "warning".
        QTest::newRow("setting with spaces and capitals")
            << QString() << QVariant(" Warning ") << Log::Flag::Warning << false;
        // An empty value counts as no choice, so it gives Info without a warning.
        QTest::newRow("empty setting") << QString() << QVariant("") << Log::Flag::Info << false;
        QTest::newRow("option over setting")
            << QStringLiteral("error") << QVariant("debug") << Log::Flag::Error << false;
        // The word for Log::Flag::Verbose is "debug"; the flag's own name is not accepted.
        QTest::newRow("a word that is no level")
            << QString() << QVariant("verbose") << Log::Flag::Info << true;
        QTest::newRow("a number") << QString() << QVariant(3) << Log::Flag::Info << true;
        // With an option given, a bad setting has no effect and so draws no warning.
        QTest::newRow("a bad setting under the option")
            << QStringLiteral("debug") << QVariant("loud") << Log::Flag::Verbose << false;
    }

    void forStation()
    {
        QFETCH(QString, option);
        QFETCH(QVariant, setting);
        QFETCH(Log::Flag, level);
        QFETCH(bool, warned);
        TestPlatform test;
        // An invalid variant leaves the key out of the store. The empty string is stored, which
        // keeps "absent" and "empty" two separate cases.
        if (setting.isValid())
            test.settings->setValue(QString::fromLatin1(Keys::SETTS_LOG_LEVEL), setting);
        LogCapture log;
        QCOMPARE(LogLevelChoice::forStation(option, *test.settings), level);
        QCOMPARE(log.linesUpTo(Log::Flag::Warning).size(), warned ? 1 : 0);
        if (warned)
            QVERIFY(log.lines().first().contains(QLatin1String("SETTS_LOG_LEVEL=")));
    }

    // A setting's value is outside text: it cannot break the warning's line.
    void aBadSettingStaysOnItsLine()
    {
        TestPlatform test;
        // The value has 513 characters, 13 before the run of "y", which is more than the 450
        // allowed below. Passing therefore takes both a shortened value and a line break that does
        // not reach the log.
        test.settings->setValue(
            QString::fromLatin1(Keys::SETTS_LOG_LEVEL), QStringLiteral("x\nFORGED LINE") + QString(500, 'y'));
        LogCapture log;
        QCOMPARE(LogLevelChoice::forStation(QString(), *test.settings), Log::Flag::Info);
        // An empty result means that no captured line broke the rules; otherwise the failure
        // message shows the offending line.
        QCOMPARE(log.firstUnsafeLine(450), QString());
    }
};

QTEST_GUILESS_MAIN(TestLogLevelChoice)
#include "tst_LogLevelChoice.moc"
