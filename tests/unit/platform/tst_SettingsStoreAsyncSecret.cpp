// A keyring that takes its time never holds up the settings store's caller:
// the read at start and every write of the secret run on their own thread,
// and a removal never waits, however the store was read.
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {
// Like the keychain's own time-out: a caller that waits for a removal is
// seen waiting, not hung.
constexpr int removalGivesUpMs = 20000;

// Answers only once the test lets it: each read or write takes one permit of
// `gate`, each removal one of `removals`.
class GatedSecretStore : public SecretStore {
public:
    QSemaphore gate;
    QSemaphore removals;
    QString held = QStringLiteral("from-the-keyring");
    QStringList written;
    // What the keyring was asked to do after the read, in order.
    QStringList calls;
    std::atomic<bool> removalEnded { false };
    QMutex mutex;

    ReadResult read(const QString&) override
    {
        gate.acquire();
        QMutexLocker lock(&mutex);
        return { Outcome::Done, held };
    }
    Outcome write(const QString&, const QString& value) override
    {
        gate.acquire();
        QMutexLocker lock(&mutex);
        written << value;
        calls << QStringLiteral("write ") + value;
        held = value;
        return Outcome::Done;
    }
    Outcome remove(const QString&) override
    {
        const bool answered = removals.tryAcquire(1, removalGivesUpMs);
        QMutexLocker lock(&mutex);
        removalEnded = true;
        if (!answered)
            return Outcome::Unavailable;
        calls << QStringLiteral("remove");
        held.clear();
        return Outcome::Done;
    }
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

    void aRemovalDoesNotWaitAndLandsBeforeALaterWrite_data()
    {
        QTest::addColumn<bool>("readOffThread");
        QTest::newRow("store read while waiting") << false;
        QTest::newRow("store read off-thread") << true;
    }
    void aRemovalDoesNotWaitAndLandsBeforeALaterWrite()
    {
        QFETCH(bool, readOffThread);
        GatedSecretStore keyring;
        keyring.gate.release();
        SettingsStore settings(file());
        if (readOffThread) {
            bool loaded = false;
            settings.loadSecretStore(&keyring, key, this, [&] { loaded = true; });
            QTRY_VERIFY(loaded);
        } else {
            settings.setSecretStore(&keyring, key);
        }
        QCOMPARE(settings.text(key), QStringLiteral("from-the-keyring"));

        settings.remove(key);
        // Back before the keyring has answered, the password already gone.
        QVERIFY(!keyring.removalEnded);
        QCOMPARE(settings.text(key), QString());
        keyring.removals.release();
        QVERIFY(settings.waitForSecretStore(10000));
        QCOMPARE(keyring.calls, QStringList { "remove" });
        QCOMPARE(keyring.held, QString());
        QCOMPARE(settings.text(key), QString());

        // A write given while a removal is under way reaches the keyring after it.
        settings.remove(key);
        keyring.removals.release();
        keyring.gate.release();
        settings.setValue(key, QStringLiteral("typed-again"));
        QCOMPARE(settings.text(key), QStringLiteral("typed-again"));
        QVERIFY(settings.waitForSecretStore(10000));
        QCOMPARE(keyring.calls, (QStringList { "remove", "remove", "write typed-again" }));
        QCOMPARE(keyring.held, QStringLiteral("typed-again"));
    }

    void aRemovalWhileTheReadIsUnderWayIsKept()
    {
        GatedSecretStore keyring;
        SettingsStore settings(file());
        settings.loadSecretStore(&keyring, key, this, {});
        settings.remove(key);
        keyring.gate.release();
        keyring.removals.release();
        QVERIFY(settings.waitForSecretStore(10000));
        QCOMPARE(settings.text(key), QString());
        QCOMPARE(keyring.calls, QStringList { "remove" });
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
