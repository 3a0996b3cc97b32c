// The built program, offscreen, ended by a signal as a desktop or a terminal
// ends it: SIGTERM, SIGINT and SIGHUP (the terminal that started it closed)
// each close the windows the normal way, so the camera list is saved, and the
// program ends with status 0.
#include "StationBinary.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestStationSignals : public QObject {
    Q_OBJECT
private slots:
    void aSignalSavesTheCameraListAndEndsWithZero_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalSavesTheCameraListAndEndsWithZero()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir directory;
        const QString settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
        QFile empty(settingsFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        StationBinary station(settingsFile, directory.filePath(QStringLiteral("logs")));
        QVERIFY(station.start());
        QVERIFY2(station.waitForLine(QStringLiteral("applicationDidFinishLaunching: App Launched.")),
            qPrintable(station.output()));
        station.signal(signalNumber);
        QVERIFY2(station.waitForFinished(), qPrintable(station.output()));
        QVERIFY2(station.exitedNormally(), qPrintable(station.output()));
        QCOMPARE(station.exitCode(), 0);
        QVERIFY(station.output().contains(
            QStringLiteral("MainController: windowWillClose: saving camera data.")));
        // Only the close writes the camera list into an empty file.
        QVERIFY(SettingsStore(settingsFile).contains(QString::fromLatin1(Keys::SETTS_DEVICE_MONIKERS)));
    }
};

QTEST_GUILESS_MAIN(TestStationSignals)
#include "tst_StationSignals.moc"
