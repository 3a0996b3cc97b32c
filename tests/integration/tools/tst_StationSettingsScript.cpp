// scripts/station-settings writes a settings file that the station reads as
// signed in, with the test pattern camera listed, the service host set and,
// when asked, the archive on.
#include "app/Defaults.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each test runs the real script as a child process and then reads the file it wrote through
// SettingsStore, so the format and the keys are checked together.
class TestStationSettingsScript : public QObject {
    Q_OBJECT
private:
    // Shared by all the tests, so each test has its own file name. The rows of
    // writesASignedInStation() all write station.conf, so later rows replace the file of the row
    // before.
    QTemporaryDir directory;

    // True only if the script ends within 30 seconds, normally and with code 0. errorText receives
    // the standard error output on failure too. An empty workingDirectory leaves the script in the
    // directory of the test process.
    bool run(const QStringList& arguments, QString* errorText = nullptr, const QString& workingDirectory = {})
    {
        QProcess script;
        // The script runs the tool of this build tree.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Added to a copy of the system environment, because a replaced environment would lose
        // PATH and the rest.
        environment.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(ZELVANOR_BINARY_DIR));
        script.setProcessEnvironment(environment);
        script.setWorkingDirectory(workingDirectory);
        // The arguments go over as a list with no shell between, so quotes, spaces and backslashes
        // reach the script unchanged.
        script.start(QStringLiteral(ZELVANOR_SOURCE_DIR "/scripts/station-settings"), arguments);
        // Also false when the script could not be started, so a missing script counts as a failed
        // run.
        const bool finished = script.waitForFinished(30000);
        if (errorText)
            *errorText = QString::fromUtf8(script.readAllStandardError());
        // The exit code means something only after a normal exit, so the status is tested before
        // it.
        return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

private slots:
    void writesASignedInStation_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "demo"
                               << "demo123";
        QTest::newRow("letters of other scripts")
            << QStringLiteral("Caf\u00e9\u65e5\u672c9") << QStringLiteral("p\u00e4ss");
        // Unescaped, the user is a"b and the password is p;w="x\1 2,3. These characters can carry
        // meaning in an INI-style file, so they must survive both writing and reading.
        QTest::newRow("quotes and escapes") << "a\"b" << QStringLiteral("p;w=\"x\\1 2,3");
    }
    void writesASignedInStation()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        const QString file = directory.filePath(QStringLiteral("station.conf"));
        QString error;
        QVERIFY2(run({ "--out", file, "--service-host", "127.0.0.1:18080", "--user", user, "--password",
                         password, "--user-id", "1001", "--folder", "abcdef", "--camera-id", "cam42",
                         "--test-camera", "--archive", "--xmpp-port", "15222" },
                     &error),
            qPrintable(error));
        // The mask keeps two bits, and the result is empty only if neither is set. The file holds
        // the password, so group and others must not read it.
        QCOMPARE(QFile(file).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        SettingsStore settings(file);
        settings.registerDefaults(Defaults::registered());
        QVERIFY(settings.boolValue(Keys::SETTS_VERIFIED));
        QVERIFY(!settings.boolValue(Keys::SETTS_FIRST_RUN));
        QCOMPARE(settings.text(Keys::SETTS_USERNAME), user);
        QCOMPARE(settings.text(Keys::SETTS_PASSWORD), password);
        QCOMPARE(settings.text(Keys::SETTS_USER_ID), QStringLiteral("1001"));
        QCOMPARE(settings.text(Keys::SETTS_FOLDER), QStringLiteral("abcdef"));
        QCOMPARE(settings.text(Keys::SETTS_CAM_ID), QStringLiteral("cam42"));
        // Names, states and monikers live under separate keys, so the one test camera must appear
        // exactly once in each.
        QCOMPARE(settings.list(Keys::SETTS_DEVICES), QStringList { QStringLiteral("Test Pattern") });
        QCOMPARE(settings.list(Keys::SETTS_DEVICE_STATES), QStringList { QStringLiteral("0") });
        const auto monikers = CameraData::decodeMonikers(settings.data(Keys::SETTS_DEVICE_MONIKERS));
        // Must come before the accesses below: a failed check leaves the test function, so an
        // empty result is not dereferenced.
        QVERIFY(monikers);
        QCOMPARE(monikers->size(), 1);
        QCOMPARE(monikers->first().kind, QStringLiteral("video"));
        QCOMPARE(monikers->first().stableId, QStringLiteral("zelvanor:test-pattern"));
        QCOMPARE(
            settings.text(QStringLiteral("Configuration/serviceHost")), QStringLiteral("127.0.0.1:18080"));
        QCOMPARE(settings.intValue(QStringLiteral("Configuration/xmppPort")), 15222);
        QVERIFY(settings.boolValue(Keys::SETTS_ARCHIVE));
        // --archive carries no value on the command line, so the rate of 5 and the two zero
        // indexes do not come from the arguments.
        QCOMPARE(settings.intValue(Keys::SETTS_ARCHIVE_RATE), 5);
        QCOMPARE(settings.intValue(Keys::SETTS_ARCHIVE_RATE_INDEX), 0);
        QCOMPARE(settings.intValue(Keys::SETTS_ARCHIVE_INDEX), 0);
    }

    void listsNoCameraWithoutTheTestCamera()
    {
        const QString file = directory.filePath(QStringLiteral("plain.conf"));
        QVERIFY(run({ "--out", file, "--service-host", "h:1", "--user", "u", "--password", "p", "--user-id",
            "1", "--folder", "f", "--camera-id", "c" }));
        // No defaults are registered here, so a key can be found only if the script wrote it.
        // Without the options the keys must be absent, not just empty or off.
        SettingsStore settings(file);
        QVERIFY(!settings.contains(Keys::SETTS_DEVICES));
        QVERIFY(!settings.contains(Keys::SETTS_ARCHIVE));
        QVERIFY(settings.boolValue(Keys::SETTS_VERIFIED));
    }

    void refusesMissingArguments()
    {
        QVERIFY(!run({ "--out", directory.filePath(QStringLiteral("x.conf")) }));
        // A refused call must not leave a half-written file that a station could pick up.
        QVERIFY(!QFile::exists(directory.filePath(QStringLiteral("x.conf"))));
    }

    void anEarlierFileIsReplacedAndMadePrivate()
    {
        const QString file = directory.filePath(QStringLiteral("earlier.conf"));
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("[General]\nSETTS_CATEGORY=3\n");
        // Closing flushes the text to disk before the script, a separate process, gets to the
        // file.
        earlier.close();
        // Set explicitly, as a strict umask could otherwise make the file private from the start
        // and the check below would prove nothing.
        QVERIFY(earlier.setPermissions(
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(run({ "--out", file, "--service-host", "h:1", "--user", "u", "--password", "p", "--user-id",
            "1", "--folder", "f", "--camera-id", "c" }));
        QCOMPARE(QFile(file).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        SettingsStore settings(file);
        // A script that merged its values into the old file would keep this key.
        QVERIFY(!settings.contains(Keys::SETTS_CATEGORY));
        QCOMPARE(settings.text(Keys::SETTS_USERNAME), QStringLiteral("u"));
    }

    // 65536 is one above the largest port, 65535, so it is the nearest value that must fail at the
    // upper end.
    void refusesAPortOutOfRange()
    {
        const QString file = directory.filePath(QStringLiteral("port.conf"));
        QString error;
        QVERIFY(!run({ "--out", file, "--service-host", "h:1", "--user", "u", "--password", "p", "--user-id",
                         "1", "--folder", "f", "--camera-id", "c", "--xmpp-port", "65536" },
            &error));
        // run() is false for other failures as well, so the message shows that the port was the
        // reason.
        QVERIFY2(error.contains("--xmpp-port needs a port number from 1 to 65535"), qPrintable(error));
        QVERIFY(!QFile::exists(file));
    }

    void storesTheCaFileAbsolute()
    {
        const QString file = directory.filePath(QStringLiteral("ca.conf"));
        // The script runs inside the temporary directory, so ./tls/../ca.crt must be stored as
        // ca.crt directly under it, with the dot parts resolved. The test creates neither tls nor
        // ca.crt, so the path has to be worked out without them.
        QVERIFY(run({ "--out", file, "--service-host", "h:1", "--user", "u", "--password", "p", "--user-id",
                        "1", "--folder", "f", "--camera-id", "c", "--xmpp-ca", "./tls/../ca.crt" },
            nullptr, directory.path()));
        SettingsStore settings(file);
        QCOMPARE(settings.text(QStringLiteral("Configuration/xmppCa")),
            directory.filePath(QStringLiteral("ca.crt")));
    }
};

QTEST_GUILESS_MAIN(TestStationSettingsScript)
#include "tst_StationSettingsScript.moc"
