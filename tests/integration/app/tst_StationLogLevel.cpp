// The built program's log level, as a station started from a desktop or a
// unit gets it: info unless --log-level or the SETTS_LOG_LEVEL setting asks
// for another, the option over the setting; the console and the log file
// keep the same lines.
#include "StationBinary.h"

#include "platform/Keys.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
const QString launched = QStringLiteral("applicationDidFinishLaunching: App Launched.");
// A debug line every start on a settings file that is not signed in logs.
const QString debugLine = QStringLiteral("applicationDidFinishLaunching: Launching the Login Window.");

QString logFileText(const QString& directory)
{
    const QStringList files = QDir(directory).entryList({ QStringLiteral("Zelvanor-*.log") }, QDir::Files);
    if (files.size() != 1)
        return {};
    QFile file(QDir(directory).filePath(files.first()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestStationLogLevel : public QObject {
    Q_OBJECT
private slots:
    void theOptionElseTheSettingElseInfo_data()
    {
        QTest::addColumn<QString>("setting"); // empty: not in the file
        QTest::addColumn<QString>("option"); // empty: not given
        QTest::addColumn<bool>("debugWritten");
        QTest::addColumn<QString>("warning"); // a line the start logs; empty: none expected
        QTest::newRow("neither: info") << QString() << QString() << false << QString();
        QTest::newRow("setting debug") << QStringLiteral("debug") << QString() << true << QString();
        QTest::newRow("setting in capitals") << QStringLiteral("DEBUG") << QString() << true << QString();
        QTest::newRow("option debug") << QString() << QStringLiteral("debug") << true << QString();
        QTest::newRow("option over setting")
            << QStringLiteral("debug") << QStringLiteral("info") << false << QString();
        QTest::newRow("option debug over setting info")
            << QStringLiteral("info") << QStringLiteral("debug") << true << QString();
        QTest::newRow("setting that names no level")
            << QStringLiteral("chatty") << QString() << false
            << QStringLiteral("LogLevelChoice: forStation: SETTS_LOG_LEVEL=chatty is not one of debug, "
                              "info, warning, error; logging at info");
    }

    void theOptionElseTheSettingElseInfo()
    {
        QFETCH(QString, setting);
        QFETCH(QString, option);
        QFETCH(bool, debugWritten);
        QFETCH(QString, warning);
        QTemporaryDir directory;
        const QString settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
        {
            QSettings file(settingsFile, QSettings::IniFormat);
            if (!setting.isEmpty())
                file.setValue(QString::fromLatin1(Keys::SETTS_LOG_LEVEL), setting);
        }
        const QString logs = directory.filePath(QStringLiteral("logs"));
        StationBinary station(settingsFile, logs);
        station.setLogLevel(option);
        QVERIFY(station.start());
        QVERIFY2(station.waitForLine(launched), qPrintable(station.output()));
        station.signal(SIGTERM);
        QVERIFY2(station.waitForFinished(), qPrintable(station.output()));
        QCOMPARE(station.exitCode(), 0);

        const QString file = logFileText(logs);
        for (const QString& text : { station.output(), file }) {
            QVERIFY2(text.contains(launched), qPrintable(text));
            QVERIFY2(text.contains(debugLine) == debugWritten, qPrintable(text));
            if (!warning.isEmpty())
                QVERIFY2(text.contains(warning), qPrintable(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestStationLogLevel)
#include "tst_StationLogLevel.moc"
