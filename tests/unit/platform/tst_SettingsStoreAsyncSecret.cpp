// A keyring that takes its time never holds up the settings store's caller:
// the read at start and every write of the secret run on their own thread.
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Answers only once the test lets it: each call takes one permit.
class GatedSecretStore : public SecretStore {
public:
    // Starts without permits, so the first read or write blocks until a test releases one.
    QSemaphore gate;
    QString held = QStringLiteral("from-the-keyring");
    QStringList written;
    QMutex mutex;

    ReadResult read(const QString&) override
    {
        // The permit is taken before the lock, so a call that is still waiting does not hold the
        // mutex.
        gate.acquire();
        QMutexLocker lock(&mutex);
        return { Outcome::Done, held };
    }
    Outcome write(const QString&, const QString& value) override
    {
        gate.acquire();
        QMutexLocker lock(&mutex);
        written << value;
        held = value;
        return Outcome::Done;
    }
    // Takes no permit and leaves held as it is, unlike the two calls above.
    Outcome remove(const QString&) override { return Outcome::Done; }
};

const QString key = QStringLiteral("SETTS_PASSWORD");
} // namespace

class TestSettingsStoreAsyncSecret : public QObject {
    Q_OBJECT
    QTemporaryDir directory;
    QString file() const { return directory.filePath(QStringLiteral("Zelvanor.conf")); }

private slots:
    void theReadDoesNotWaitAndTellsWhenItIsDone()
    {
        // Declared before the settings store and thus destroyed after it, so the keyring outlives
        // the store that calls it.
        GatedSecretStore keyring;
        SettingsStore settings(file());
        bool loaded = false;
        settings.loadSecretStore(&keyring, key, this, [&] { loaded = true; });
        // The keyring has not answered: the caller goes on meanwhile.
        QCOMPARE(settings.text(key), QString());
        QVERIFY(!loaded);
        keyring.gate.release();
        // Waiting here runs the event loop, which lets the completion callback arrive.
        QTRY_VERIFY(loaded);
        QCOMPARE(settings.text(key), QStringLiteral("from-the-keyring"));
    }

    void aWriteDoesNotWaitAndLandsInOrder()
    {
        GatedSecretStore keyring;
        // Released in advance, so the initial read can finish and the writes below start without
        // permits.
        keyring.gate.release();
        SettingsStore settings(file());
        bool loaded = false;
        settings.loadSecretStore(&keyring, key, this, [&] { loaded = true; });
        QTRY_VERIFY(loaded);
        settings.setValue(key, QStringLiteral("first"));
        settings.setValue(key, QStringLiteral("second"));
        // Both are the station's at once, though the keyring holds neither yet.
        QCOMPARE(settings.text(key), QStringLiteral("second"));
        // One permit for each write. Both must reach the keyring in order; writing just the latest
        // value would fail the comparison below.
        keyring.gate.release(2);
        QVERIFY(settings.waitForSecretStore(10000));
        QCOMPARE(keyring.written, (QStringList { "first", "second" }));
    }

    void aSecretSetWhileTheReadIsUnderWayIsKept()
    {
        GatedSecretStore keyring;
        SettingsStore settings(file());
        settings.loadSecretStore(&keyring, key, this, {});
        // The read is still blocked at this moment, so its late answer "from-the-keyring" must not
        // replace the newer value.
        settings.setValue(key, QStringLiteral("typed-at-sign-in"));
        // One permit lets the read finish, the other lets the new value be written.
        keyring.gate.release(2);
        QVERIFY(settings.waitForSecretStore(10000));
        QCOMPARE(settings.text(key), QStringLiteral("typed-at-sign-in"));
        QCOMPARE(keyring.written, QStringList { "typed-at-sign-in" });
    }

    void aClearTextPasswordIsMovedInOffThread()
    {
        {
            // Without a secret store the key is saved like any other, which puts the clear text
            // into the file.
            SettingsStore old(file());
            old.setValue(key, QStringLiteral("in-clear"));
            old.flush();
        }
        GatedSecretStore keyring;
        // With nothing in the keyring, the value from the file is the one to keep.
        keyring.held.clear();
        SettingsStore settings(file());
        settings.loadSecretStore(&keyring, key, this, {});
        // The first permit is for the read that finds nothing, the second for the write that moves
        // the value in.
        keyring.gate.release(2);
        QVERIFY(settings.waitForSecretStore(10000));
        QCOMPARE(keyring.written, QStringList { "in-clear" });
        // Looked at after the wait, by which time the clear text must be gone from the file.
        QFile written(file());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(!written.readAll().contains("in-clear"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStoreAsyncSecret)
#include "tst_SettingsStoreAsyncSecret.moc"
