// Two starts of the built program on one settings file: the second one says
// so, asks the first for its window (Qt's complaint that it cannot be raised
// goes into the log) and ends with status 3 while the first goes on; a lock left by a station
// that was killed (SIGKILL), or left empty, does not keep the next one from
// starting.
#include "StationBinary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
const QString launched = QStringLiteral("applicationDidFinishLaunching: App Launched.");
} // namespace

class TestOneStationPerSettingsFile : public QObject {
    Q_OBJECT

    QTemporaryDir directory;
    QString settingsFile() const { return directory.filePath(QStringLiteral("Zelvanor.conf")); }
    QString logDirectory() const { return directory.filePath(QStringLiteral("logs")); }

private slots:
    void aSecondStationOnTheSameFileEndsWithStatus3()
    {
        StationBinary first(settingsFile(), logDirectory());
        QVERIFY(first.start());
        QVERIFY2(first.waitForLine(launched), qPrintable(first.output()));
        QVERIFY(QFile::exists(settingsFile() + QStringLiteral(".running")));

        StationBinary second(settingsFile(), logDirectory());
        QVERIFY(second.start());
        QVERIFY2(second.waitForFinished(), qPrintable(second.output()));
        QVERIFY(second.exitedNormally());
        QCOMPARE(second.exitCode(), 3);
        const QString message
            = QStringLiteral("Zelvanor is already running with this settings file (pid %1)").arg(first.pid());
        QVERIFY2(second.output().contains(message), qPrintable(second.output()));
        QVERIFY(!second.output().contains(launched));
        // The running station was asked for its window.
        QVERIFY2(first.waitForLine(QStringLiteral(
                     "Application: another start on this settings file: showing the main window")),
            qPrintable(first.output()));

        // The first one runs on and still ends normally.
        first.signal(SIGTERM);
        QVERIFY(first.waitForFinished());
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFile::exists(settingsFile() + QStringLiteral(".running")));

        // The window brought forward on a platform that cannot raise it: Qt's
        // warning is a debug line of the station's log, not raw text.
        const QStringList raised
            = first.output().split('\n').filter(QStringLiteral("does not support raise()"));
        QVERIFY2(!raised.isEmpty(), qPrintable(first.output()));
        for (const QString& line : raised)
            QVERIFY2(line.contains(QStringLiteral("[debug] Qt: This plugin does not support raise()")),
                qPrintable(line));
    }

    void aLockLeftByAKilledStationIsTakenOver()
    {
        StationBinary killed(settingsFile(), logDirectory());
        QVERIFY(killed.start());
        QVERIFY2(killed.waitForLine(launched), qPrintable(killed.output()));
        killed.signal(SIGKILL);
        QVERIFY(killed.waitForFinished());
        QVERIFY(QFile::exists(settingsFile() + QStringLiteral(".running")));

        StationBinary next(settingsFile(), logDirectory());
        QVERIFY(next.start());
        QVERIFY2(next.waitForLine(launched), qPrintable(next.output()));
        next.signal(SIGTERM);
        QVERIFY(next.waitForFinished());
        QCOMPARE(next.exitCode(), 0);
    }

    void anEmptyLockIsTakenOver()
    {
        QFile empty(settingsFile() + QStringLiteral(".running"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        StationBinary station(settingsFile(), logDirectory());
        QVERIFY(station.start());
        QVERIFY2(station.waitForLine(launched), qPrintable(station.output()));
        station.signal(SIGTERM);
        QVERIFY(station.waitForFinished());
        QCOMPARE(station.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOneStationPerSettingsFile)
#include "tst_OneStationPerSettingsFile.moc"
