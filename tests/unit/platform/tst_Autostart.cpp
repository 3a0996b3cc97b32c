/*
 * Checks the desktop entry that starts the program at login: where it is written, what it
 * contains, and how enabling, disabling and failing behave. The location depends on environment
 * variables, so init() points them at temporary folders before each test and the user's real
 * settings are never touched. The quoting test looks at the entry text alone and writes no file.
 */
#include "platform/Autostart.h"

#include <QFile>

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestAutostart : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // A pointer so that init() can replace it, which deletes the previous folder and whatever a
    // test left in it.
    std::unique_ptr<QTemporaryDir> configDir;
    QTemporaryDir& configHome() { return *configDir; }

    static QString contentsOf(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as an empty text, so the checks on its content fail
        // instead of crashing.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    // QtTest calls this before each test function and each data row, which also restores the
    // variable that a test below unsets.
    void init()
    {
        qputenv("HOME", home.path().toUtf8());
        configDir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", configHome().path().toUtf8());
    }

    void writesAndRemovesTheEntry()
    {
        const Autostart autostart(QStringLiteral("/opt/z/zelvanor"));
        const QString path = configHome().filePath(QStringLiteral("autostart/org.zelvanor.Zelvanor.desktop"));
        QCOMPARE(Autostart::entryPath(), path);
        QVERIFY(!autostart.isEnabled());
        QVERIFY(autostart.setEnabled(true)); // creates the autostart folder
        QVERIFY(autostart.isEnabled());
        const QString text = contentsOf(path);
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
        // The line breaks on both sides make sure that the whole line is matched, with nothing
        // after the quoted program.
        QVERIFY(text.contains(QStringLiteral("\nExec=\"/opt/z/zelvanor\"\n")));
        QVERIFY(autostart.setEnabled(true)); // again: replaced, still one entry
        QVERIFY(autostart.setEnabled(false));
        QVERIFY(!QFile::exists(path));
        QVERIFY(autostart.setEnabled(false)); // nothing to remove is no failure
    }

    void withoutAnAbsoluteConfigHomeTheEntryGoesUnderHome_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("unset") << QByteArray();
        // A relative value counts as no value, since it would depend on the folder the program was
        // started in.
        QTest::newRow("relative") << QByteArray("relative/config");
    }
    void withoutAnAbsoluteConfigHomeTheEntryGoesUnderHome()
    {
        QFETCH(QByteArray, value);
        // An empty value stands for unset, as the test data cannot hold a missing variable.
        if (value.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", value);
        QCOMPARE(Autostart::entryPath(),
            home.filePath(QStringLiteral(".config/autostart/org.zelvanor.Zelvanor.desktop")));
    }

    // Each word stays one word, and nothing in it reads as a field code.
    void execQuotesEveryWord()
    {
        const Autostart autostart(QStringLiteral("/my apps/zelvanor"),
            { QStringLiteral("--settings"), QStringLiteral("/tmp/a \"b\" $c `d` \\e 100%.conf") });
        // Two layers of escaping add up here. Quoting puts a backslash before a quote, dollar
        // sign, backtick or backslash, and the desktop file format then doubles each backslash. So
        // a quote gets two backslashes in front of it, the single backslash before e becomes four,
        // and the percent sign is doubled so as not to start a field code.
        QVERIFY2(autostart.entryText().contains(
                     QStringLiteral("\nExec=\"/my apps/zelvanor\" \"--settings\" \"/tmp/a \\\\\"b\\\\\" "
                                    "\\\\$c \\\\`d\\\\` \\\\\\\\e 100%%.conf\"\n")),
            qPrintable(autostart.entryText()));
    }

    void aFolderThatCannotBeMadeIsReported()
    {
        QFile blocker(configHome().filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would go
        blocker.close();
        QString error;
        QVERIFY(!Autostart(QStringLiteral("zelvanor")).setEnabled(true, &error));
        // The message begins with the path of the entry, so the user can tell which file could not
        // be written.
        QVERIFY2(error.startsWith(Autostart::entryPath() + QStringLiteral(": ")), qPrintable(error));
        QVERIFY(blocker.remove());
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_Autostart.moc"
