// ctest-wrapper: env XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=4 dbus-run-session --
#include "FileSearch.h"

#include "app/Defaults.h"
#include "platform/KeychainSecretStore.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Keys;

// The wallet path with no wallet daemon, where the keychain library can fall
// back to a clear-text file of its own: the store must refuse that.
class TestKeychainClearTextFallback : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        // Where a clear-text fallback file of the library would land.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("share").toUtf8());
    }

    void theSecretIsNotWrittenInClear()
    {
        const QString path = home.filePath("Zelvanor.conf");
        Log::setUp(home.filePath("logs"));
        KeychainSecretStore secrets;
        QCOMPARE(secrets.write(path, "Wallet-Passw0rd"), SecretStore::Outcome::Unavailable);
        QCOMPARE(secrets.read(path).outcome, SecretStore::Outcome::Unavailable);
        {
            SettingsStore settings(path);
            settings.registerDefaults(Defaults::registered());
            settings.setSecretStore(&secrets, SETTS_PASSWORD);
            settings.setValue(SETTS_PASSWORD, "Wallet-Passw0rd");
            QVERIFY(settings.flush());
        }
        Log::error("TestKeychainClearTextFallback: check: logs written out");
        QCOMPARE(filesContaining(home.path(), "Wallet-Passw0rd"), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestKeychainClearTextFallback)
#include "tst_KeychainClearTextFallback.moc"
