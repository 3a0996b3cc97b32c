// --pause and --resume reach the real program running headless on the same
// settings file, over its local socket: the camera closes, the service's
// start commands get the paused picture, resume brings the camera back, and
// a restart keeps the pause. Without a running station they say so.
#include "StationBinary.h"
#include "StationServiceProcess.h"
#include "TestFrames.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
using Run = StationBinary::Run;

// Only one pixel near the top left corner is compared, with a tolerance because JPEG is lossy:
// green 0x2a is 42, so 35 to 49 passes. The size must match as well, so a dark camera picture of
// another size is not taken for the paused one.
bool isPausedPicture(const QByteArray& jpeg)
{
    const QImage picture = TestFrames::decodeJpeg(jpeg);
    const QColor corner = picture.pixelColor(5, 5);
    return picture.size() == QSize(320, 240) && qAbs(corner.red() - 0x26) < 8
        && qAbs(corner.green() - 0x2a) < 8 && qAbs(corner.blue() - 0x33) < 8;
}
} // namespace

class TestPauseFromTheTerminal : public QObject {
    Q_OBJECT

    QTemporaryDir directory;
    StationServiceProcess service;
    // Filled once by initTestCase, which checks for four entries; index 3 is the value sent as cam
    // in commands and live requests.
    QStringList account;

    QString settingsFile() const { return directory.filePath(QStringLiteral("station.conf")); }
    QString passwordFile() const { return directory.filePath(QStringLiteral("password")); }
    QStringList settingsOption() const { return { "--settings", settingsFile() }; }
    // With no station listed, at(0) gives an undefined value and the chain ends in an empty
    // object, so liveFrames() reads 0 instead of failing.
    QJsonObject stationState() const { return service.state().value("stations").toArray().at(0).toObject(); }
    int liveFrames() const { return stationState().value("live").toObject().value("frames").toInt(); }
    // Sends a start command and returns the live frame it brought.
    QByteArray frameForAStartCommand() const
    {
        // Read before the command goes out: a frame that arrived quickly would otherwise already
        // be in the count, and the wait below would run to its end.
        const int before = liveFrames();
        service.postForm(QStringLiteral("/api/command"),
            "road=xmpp&command=startbroadcasting&cam=" + account.value(3).toUtf8());
        if (!QTest::qWaitFor([&] { return liveFrames() > before; }, 20000))
            return {};
        return service.get(QStringLiteral("/api/live?cam=") + account.value(3)).body;
    }
    // Returns true only after the station has logged in to XMPP, because the start commands of
    // this test travel by that road and need a receiver.
    bool startStation(StationBinary& station)
    {
        return station.start({ "--test-camera", "--service-host", service.serviceHost(), "--xmpp-port",
                   QString::number(service.ports().xmpp), "--xmpp-ca", service.caFile(), "--password-file",
                   passwordFile() })
            && station.waitForLine(QStringLiteral("Jabber: didAuthenticate"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        account = service.registerAndSignIn(QStringLiteral("terminal"), QStringLiteral("pwterm42"));
        QCOMPARE(account.size(), 4);
        // The helper returns an error text, so an empty string means both files were written.
        const QString written = service.writeStationFiles(
            settingsFile(), passwordFile(), QStringLiteral("terminal"), QStringLiteral("pwterm42"), account);
        QVERIFY2(written.isEmpty(), qPrintable(written));
    }

    void withoutARunningStationTheySaySo_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::newRow("pause") << "--pause";
        QTest::newRow("resume") << "--resume";
    }
    void withoutARunningStationTheySaySo()
    {
        QFETCH(QString, verb);
        const Run answer = StationBinary::runToEnd(settingsOption() << verb);
        QCOMPARE(answer.status, 1);
        QVERIFY2(answer.err.contains(QStringLiteral("no station is running with the settings file")),
            qPrintable(answer.err));
        // A new store reads the file itself: a request that no station took must not leave a pause
        // behind, which would also spoil the next test on the same file.
        QVERIFY(!SettingsStore(settingsFile()).boolValue(Keys::SETTS_PAUSED));
    }

    void pauseAndResumeReachAHeadlessStationAndTheRestartKeepsThePause()
    {
        {
            // The inner block ends this station's object before the settings are read back and
            // another station starts on the same file.
            StationBinary station(settingsFile(), directory.filePath(QStringLiteral("logs")));
            QVERIFY2(startStation(station), qPrintable(station.output()));
            QVERIFY(!isPausedPicture(frameForAStartCommand()));

            const Run paused = StationBinary::runToEnd(settingsOption() << "--pause");
            QCOMPARE(paused.status, 0);
            QVERIFY2(
                paused.out.startsWith(QStringLiteral("paused since ")), qPrintable(paused.out + paused.err));
            // The terminal command may return before the camera is closed, so the log line is
            // awaited before the next frame is asked for.
            QVERIFY2(station.waitForLine(
                         QStringLiteral("MainController: setPaused: closing the camera while paused.")),
                qPrintable(station.output()));
            QVERIFY(isPausedPicture(frameForAStartCommand()));

            const Run resumed = StationBinary::runToEnd(settingsOption() << "--resume");
            QCOMPARE(resumed.status, 0);
            QCOMPARE(resumed.out, QStringLiteral("not paused\n"));
            QVERIFY(
                station.waitForLine(QStringLiteral("MainController: setPaused: opening the camera again.")));
            QVERIFY(station.waitForLine(QStringLiteral("PauseSwitch: not paused")));
            // Each try sends a new start command, since the first frames after the resume may
            // still be the paused picture.
            QTRY_VERIFY_WITH_TIMEOUT(!isPausedPicture(frameForAStartCommand()), 20000);

            // This pause is left standing on purpose, so the station ends while paused and the
            // restart has something to keep.
            QCOMPARE(StationBinary::runToEnd(settingsOption() << "--pause").status, 0);
            station.signal(SIGTERM);
            QVERIFY(station.waitForFinished());
            QCOMPARE(station.exitCode(), 0);
        }
        QVERIFY(SettingsStore(settingsFile()).boolValue(Keys::SETTS_PAUSED));
        StationBinary again(settingsFile(), directory.filePath(QStringLiteral("logs")));
        QVERIFY2(startStation(again), qPrintable(again.output()));
        QVERIFY(again.output().contains(QStringLiteral("PauseSwitch: paused by the owner")));
        QVERIFY(isPausedPicture(frameForAStartCommand()));
        const Run resumed = StationBinary::runToEnd(settingsOption() << "--resume");
        QCOMPARE(resumed.status, 0);
        again.signal(SIGTERM);
        QVERIFY(again.waitForFinished());
        // Checked after the process has ended, so the value is what the resumed station left in
        // the file.
        QVERIFY(!SettingsStore(settingsFile()).boolValue(Keys::SETTS_PAUSED));
    }
};

QTEST_GUILESS_MAIN(TestPauseFromTheTerminal)
#include "tst_PauseFromTheTerminal.moc"
