// ctest-wrapper: @CMAKE_CURRENT_SOURCE_DIR@/integration/platform/keyring-session
#include "FileSearch.h"
#include "LogCapture.h"

#include "app/Defaults.h"
#include "platform/KeychainSecretStore.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Keys;

namespace {
// A distinctive value, so that a match in a file or a log line can only come from these tests.
const QByteArray password = "Kc-Test-Passw0rd-7f3a";
} // namespace

// Against a real gnome-keyring in a private D-Bus session.
class TestKeychainSecretStore : public QObject {
    Q_OBJECT
    QTemporaryDir directory;
    LogCapture log;
    QString settingsPath() const { return directory.filePath("station/Zelvanor.conf"); }

    // Searches the whole temporary directory, which holds the settings files as well as the logs,
    // and then the captured log lines. The error is logged first so that earlier lines have
    // reached the log file before it is searched.
    void verifyNoClearText()
    {
        Log::error("TestKeychainSecretStore: check: logs written out");
        QCOMPARE(filesContaining(directory.path(), password), QStringList());
        for (const QString& line : log.lines())
            QVERIFY(!line.contains(password));
    }

private slots:
    void initTestCase()
    {
        // Opening a file for writing does not create its directory, and one test writes its
        // settings file here by hand.
        QDir().mkpath(directory.filePath("station"));
        Log::setUp(directory.filePath("logs"));
    }

    void roundTrip()
    {
        KeychainSecretStore store;
        // NotFound rather than Unavailable: the keychain answered but has no such entry.
        QCOMPARE(store.read("/a/Zelvanor.conf").outcome, SecretStore::Outcome::NotFound);
        QCOMPARE(store.write("/a/Zelvanor.conf", password), SecretStore::Outcome::Done);
        // A second path with a different value shows that entries are kept apart by settings path.
        // These paths serve only as keys here.
        QCOMPARE(store.write("/b/Zelvanor.conf", "other"), SecretStore::Outcome::Done);
        QCOMPARE(store.read("/a/Zelvanor.conf").value, QString(password));
        QCOMPARE(store.read("/b/Zelvanor.conf").value, QStringLiteral("other"));
        QCOMPARE(store.remove("/a/Zelvanor.conf"), SecretStore::Outcome::Done);
        QCOMPARE(store.read("/a/Zelvanor.conf").outcome, SecretStore::Outcome::NotFound);
        // Removing an entry that is already gone counts as done, so callers need not look first.
        QCOMPARE(store.remove("/a/Zelvanor.conf"), SecretStore::Outcome::Done);
    }

    void thePasswordSurvivesARestartOutsideTheFile()
    {
        {
            // Both objects end with this block, as at the end of a run. The secret store is
            // declared first because the settings keep a pointer to it and must be destroyed
            // before it.
            KeychainSecretStore secrets;
            SettingsStore settings(settingsPath());
            settings.registerDefaults(Defaults::registered());
            settings.setSecretStore(&secrets, SETTS_PASSWORD);
            settings.setValue(SETTS_USERNAME, "someone");
            settings.setValue(SETTS_PASSWORD, QString(password));
            QVERIFY(settings.flush());
        }
        KeychainSecretStore secrets;
        SettingsStore settings(settingsPath());
        settings.registerDefaults(Defaults::registered());
        settings.setSecretStore(&secrets, SETTS_PASSWORD);
        // A new pair of objects can know the password only from the keychain, while the user name
        // comes back from the file.
        QCOMPARE(settings.text(SETTS_PASSWORD), QString(password));
        QCOMPARE(settings.text(SETTS_USERNAME), QStringLiteral("someone"));
        verifyNoClearText();
    }

    void aClearTextPasswordIsMovedIntoTheKeychain()
    {
        const QString path = directory.filePath("station/Old.conf");
        {
            // The block closes the file, so its contents are on disk before the settings are
            // opened.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nSETTS_USERNAME=someone\nSETTS_PASSWORD=" + password + "\n");
        }
        KeychainSecretStore secrets;
        {
            // Nothing is set or flushed by the test: opening the settings, attaching the secret
            // store and reading the password have to be enough for the move.
            SettingsStore settings(path);
            settings.registerDefaults(Defaults::registered());
            settings.setSecretStore(&secrets, SETTS_PASSWORD);
            QCOMPARE(settings.text(SETTS_PASSWORD), QString(password));
        }
        QCOMPARE(secrets.read(path).value, QString(password));
        // Reads the file directly, past SettingsStore, which would hand out the password from the
        // keychain and hide whether it is still in the file.
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value("SETTS_USERNAME").toString(), QStringLiteral("someone"));
        QVERIFY(!file.contains("SETTS_PASSWORD"));
        verifyNoClearText();
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "tst_KeychainSecretStore.moc"
