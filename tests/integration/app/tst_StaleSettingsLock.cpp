// QSettings' own lock file (<settings>.lock) left behind by a station killed
// while it saved: empty, or naming a process that is gone. The next start of
// the built program removes it before the settings are opened, instead of
// waiting inside QSettings until the lock counts as stale by its age.
#include "StationBinary.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// Far below the half minute QSettings waits for a lock it cannot read.
constexpr int launchBoundMs = 10000;

qint64 pidOfAnEndedProcess()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList {});
    ended.waitForStarted();
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    return pid;
}
} // namespace

class TestStaleSettingsLock : public QObject {
    Q_OBJECT
private slots:
    void aStaleLockDoesNotHoldTheStart_data()
    {
        QTest::addColumn<QByteArray>("lockText");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ended process") << QStringLiteral("%1\nzelvanor\n%2\n")
                                              .arg(pidOfAnEndedProcess())
                                              .arg(QSysInfo::machineHostName())
                                              .toUtf8();
    }
    void aStaleLockDoesNotHoldTheStart()
    {
        QFETCH(QByteArray, lockText);
        QTemporaryDir directory;
        const QString settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
        QFile lock(settingsFile + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(lockText);
        lock.close();

        StationBinary station(settingsFile, directory.filePath(QStringLiteral("logs")));
        QVERIFY(station.start());
        QVERIFY2(station.waitForLine(
                     QStringLiteral("applicationDidFinishLaunching: App Launched."), launchBoundMs),
            qPrintable(station.output()));
        station.signal(SIGTERM);
        QVERIFY(station.waitForFinished());
        QCOMPARE(station.exitCode(), 0);
        QVERIFY(!QFile::exists(settingsFile + QStringLiteral(".lock")));
    }
};

QTEST_GUILESS_MAIN(TestStaleSettingsLock)
#include "tst_StaleSettingsLock.moc"
