/*
 * Drives the log through real files in temporary directories and reads them back. A line passes
 * the level, goes to the file in order and is certain to be on disk once an error line has been
 * logged, so the tests log an error before they read. LogCapture sees the lines whatever the level
 * is. The level and the current file belong to the whole process, so what one test sets is still
 * there for the next.
 */
#include "LogCapture.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace std::chrono_literals;

namespace {
// A file that cannot be opened reads as empty, so a missing log fails the check for its text.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorted by name, which for these files is also the order of their age; the rolling test takes the
// first as the oldest and the last as the newest.
QStringList logFiles(const QString& directory)
{
    return QDir(directory).entryList({ "Zelvanor-*.log" }, QDir::Files, QDir::Name);
}
} // namespace

class TestLog : public QObject {
    Q_OBJECT
private slots:
    // Those of the level set by the time of the set-up: the station's settings
    // choose it after the first lines are logged.
    void linesLoggedBeforeSetUpReachTheFile()
    {
        // At this level neither of the next two lines would be written. They must be held all the
        // same, since the level in force at the set-up decides: Info then lets the first through
        // and drops the debug line.
        Log::setLevel(Log::Flag::Warning);
        Log::info("TestLog: early: before the file");
        Log::verbose("TestLog: early: a debug line");
        Log::setLevel(Log::Flag::Info);
        QTemporaryDir directory;
        Log::setUp(directory.path());
        // An error is written through, so the file can be read straight after it.
        Log::error("TestLog: early: after the file");
        Log::setLevel(Log::Flag::Verbose);
        const QByteArray written = contentsOf(Log::currentFile());
        QVERIFY(written.indexOf("before the file") >= 0);
        QVERIFY(written.indexOf("before the file") < written.indexOf("after the file"));
        QVERIFY(!written.contains("a debug line"));
    }

    void theLevelDropsLessImportantLines_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("written");
        // From the most to the least important, so the first n names are what a level lets
        // through: three of them for "info". The conversions below keep the cells of the column's
        // own type, which QtTest checks.
        const QStringList all { "error", "warning", "info", "debug" };
        QTest::newRow("debug") << "debug" << all;
        QTest::newRow("info") << "info" << QStringList(all.mid(0, 3));
        QTest::newRow("warning") << "warning" << QStringList(all.mid(0, 2));
        QTest::newRow("error") << "error" << QStringList(all.mid(0, 1));
    }

    void theLevelDropsLessImportantLines()
    {
        QFETCH(QString, level);
        QFETCH(QStringList, written);
        QTemporaryDir directory;
        Log::setUp(directory.path());
        // An unknown name would give an empty optional, which must not be dereferenced; the four
        // names used here are known, as levelNames() checks.
        Log::setLevel(*Log::levelNamed(level));
        LogCapture log;
        Log::verbose("TestLog: level: a debug line");
        Log::info("TestLog: level: an info line");
        Log::warning("TestLog: level: a warning line");
        // Written through, with every line before it.
        Log::error("TestLog: level: an error line");
        // Put back before the first check, because a failing check returns from the function and
        // would leave the level to the tests that follow.
        Log::setLevel(Log::Flag::Verbose);
        const QByteArray file = contentsOf(Log::currentFile());
        const QList<QPair<QString, QByteArray>> lines { { "debug", "a debug line" },
            { "info", "an info line" }, { "warning", "a warning line" }, { "error", "an error line" } };
        // Tests both directions at once: a line is in the file exactly when its level is among the
        // expected. At "warning" the error and warning lines must be there and the other two must
        // not.
        for (const auto& [name, text] : lines)
            QVERIFY2(file.contains(text) == written.contains(name), text.constData());
        // Tests still see every line.
        QCOMPARE(log.lines().size(), 4);
        Log::setUp(QString());
    }

    void levelNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        for (const char* name : { "debug", "info", "warning", "error" })
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // Names must match exactly, in case and without blanks. The level of Log::verbose() is
        // called "debug", so "verbose" is no name.
        for (const char* name : { "", "verbose", "Debug", "trace", "info " })
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }

    void levelNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QCOMPARE(Log::levelNamed(name).has_value(), known);
    }

    void anErrorLineIsOnDiskWithEveryEarlierLineWhenTheCallReturns()
    {
        QTemporaryDir directory;
        Log::setUp(directory.path());
        // Needs the level at Verbose, which the tests above leave behind; otherwise these lines
        // would be dropped.
        for (int i = 0; i < 500; ++i)
            Log::verbose(QStringLiteral("TestLog: queued: line %1").arg(i));
        Log::error("TestLog: queued: the error");
        const QByteArray written = contentsOf(Log::currentFile());
        QVERIFY(written.contains("TestLog: queued: the error"));
        int previous = -1;
        for (int i = 0; i < 500; ++i) {
            const int at = written.indexOf(QStringLiteral("TestLog: queued: line %1\n").arg(i).toUtf8());
            // A missing line gives -1 and fails too, as each position must be greater than the one
            // before, starting from -1.
            QVERIFY2(at > previous, qPrintable(QString::number(i)));
            previous = at;
        }
        QVERIFY(previous < written.indexOf("TestLog: queued: the error"));
    }

    void rollingKeepsAtMostThreeFiles()
    {
        QTemporaryDir directory;
        // The test's own clock, moved by hand so that no real minute has to pass. Being atomic, it
        // may be read from another thread while the test moves it.
        std::atomic<std::int64_t> nowSeconds { 1'700'000'000 };
        Log::FileOptions options;
        options.rollPeriod = 60s;
        options.clock = [&nowSeconds] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(nowSeconds));
        };
        Log::setUp(directory.path(), options);
        QCOMPARE(logFiles(directory.path()).size(), 1);
        for (int period = 1; period <= 5; ++period) {
            // One second more than the period, so each error line that follows starts a new file.
            nowSeconds += 61;
            Log::error(QStringLiteral("TestLog: roll: period %1").arg(period));
            // The set-up has made one file, so the counts are 2, 3, 3, 3, 3: from the third period
            // on the oldest is removed.
            QCOMPARE(logFiles(directory.path()).size(), std::min(period + 1, 3));
        }
        const QStringList files = logFiles(directory.path());
        QVERIFY(contentsOf(directory.filePath(files.last())).contains("period 5"));
        // Of the six files made, those of periods 3, 4 and 5 are left.
        QVERIFY(contentsOf(directory.filePath(files.first())).contains("period 3"));

        // A restart within the period goes on in the newest file.
        Log::setUp(directory.path(), options);
        // The clock has not moved since period 5, so its file is still current and the list of
        // files must stay the same.
        Log::error("TestLog: roll: after the restart");
        QCOMPARE(logFiles(directory.path()), files);
        QVERIFY(contentsOf(directory.filePath(files.last())).contains("after the restart"));
        Log::setUp(QString());
    }

    void aDirectoryThatCannotBeCreatedLeavesTheConsole()
    {
        QTemporaryDir directory;
        // An ordinary file where the path needs a directory makes creating "logs" fail, whatever
        // rights the user has.
        QFile blocker(directory.filePath("not-a-directory"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture log;
        Log::setUp(directory.filePath("not-a-directory/logs"));
        // The failure is told by one warning, and the log goes on without a current file.
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.flagOf(log.lines().first()), Log::Flag::Warning);
        QVERIFY(Log::currentFile().isEmpty());
        Log::error("TestLog: console: still logging");
        QVERIFY(log.contains("TestLog: console: still logging"));
    }

    void qtsOwnMessagesAreDebugLines()
    {
        LogCapture log;
        const QtMessageHandler previous = Log::captureQtMessages();
        qWarning("This plugin does not support raise()");
        qCWarning(QLoggingCategory("qt.network.ssl"), "QSslSocket: cannot resolve something");
        qInfo("an info of Qt's");
        // Qt's previous handler comes back before the checks, so that messages from then on go
        // where they did before.
        qInstallMessageHandler(previous);
        const QStringList expected { "Qt: This plugin does not support raise()",
            "Qt (qt.network.ssl): QSslSocket: cannot resolve something", "Qt: an info of Qt's" };
        // The category is named only where it is not the default one. Qt's warnings and infos
        // alike end up at the lowest level.
        QCOMPARE(log.lines(), expected);
        for (const QString& line : expected)
            QCOMPARE(log.flagOf(line), Log::Flag::Verbose);
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_Log.moc"
