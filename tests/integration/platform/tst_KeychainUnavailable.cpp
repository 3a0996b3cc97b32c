// ctest-wrapper: env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zelvanor-test-bus
#include "FileSearch.h"
#include "LogCapture.h"

#include "app/Defaults.h"
#include "platform/KeychainSecretStore.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Keys;

// No session bus answers, so no secret store can be reached.
class TestKeychainUnavailable : public QObject {
    Q_OBJECT
private slots:
    void thePasswordIsKeptForTheRunOnly()
    {
        QTemporaryDir directory;
        Log::setUp(directory.filePath("logs"));
        const QString path = directory.filePath("Zelvanor.conf");
        LogCapture log;
        {
            KeychainSecretStore secrets;
            SettingsStore settings(path);
            settings.registerDefaults(Defaults::registered());
            settings.setSecretStore(&secrets, SETTS_PASSWORD);
            // An ordinary setting next to the password gives flush() something to write, so the
            // search below has a real file to look through.
            settings.setValue(SETTS_USERNAME, "someone");
            settings.setValue(SETTS_PASSWORD, "Run-Only-Passw0rd");
            // Failing to store the password must not lose it for the running program.
            QCOMPARE(settings.text(SETTS_PASSWORD), QStringLiteral("Run-Only-Passw0rd"));
            QVERIFY(settings.flush());
        }
        Log::error("TestKeychainUnavailable: check: logs written out");
        QVERIFY(QFile::exists(path));
        QCOMPARE(filesContaining(directory.path(), "Run-Only-Passw0rd"), QStringList());
        // One warning is enough, although the password was set, read and flushed in between.
        QCOMPARE(log.lines().filter("SettingsStore").size(), 1);
        QCOMPARE(log.flagOf(log.lines().filter("SettingsStore").first()), Log::Flag::Warning);

        // Nothing on disk holds the password, so a fresh store over the same file finds only the
        // empty default.
        SettingsStore restarted(path);
        restarted.registerDefaults(Defaults::registered());
        QCOMPARE(restarted.text(SETTS_PASSWORD), QString());
    }

    void aClearTextPasswordStaysWhereItIs()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath("Zelvanor.conf");
        {
            // Written straight through QSettings, which saves when the block ends, to produce a
            // file that already holds a password in clear.
            QSettings file(path, QSettings::IniFormat);
            file.setValue(SETTS_PASSWORD, "Old-Clear-Passw0rd");
        }
        KeychainSecretStore secrets;
        SettingsStore settings(path);
        settings.registerDefaults(Defaults::registered());
        settings.setSecretStore(&secrets, SETTS_PASSWORD);
        // With no keychain to move it to, the old password has to stay readable, since deleting it
        // would lose the only copy.
        QCOMPARE(settings.text(SETTS_PASSWORD), QStringLiteral("Old-Clear-Passw0rd"));
        settings.setValue(SETTS_PASSWORD, "Newer-Passw0rd");
        QVERIFY(settings.flush());
        // The new password lives in memory only, and flushing neither adds it to the file nor
        // removes the old one. The old value may be found in the settings file alone.
        QCOMPARE(filesContaining(directory.path(), "Old-Clear-Passw0rd"), QStringList { path });
        QCOMPARE(filesContaining(directory.path(), "Newer-Passw0rd"), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_KeychainUnavailable.moc"
