// What the window station's keyring row says once the settings store has
// loaded the password: from the store's own read, without asking again; and
// where the settings row says an unusable settings file went.
#include "app/HealthProbes.h"
#include "app/StationHealth.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// A keyring that gives a prepared answer and counts how often it is read, so a test can tell a
// remembered outcome from a second request.
class AnsweringSecretStore : public SecretStore {
public:
    ReadResult answer;
    // False plays a store whose row must read "file" instead of "done".
    bool keeps = true;
    int reads = 0;
    bool keepsWrites() const override { return keeps; }
    ReadResult read(const QString&) override
    {
        ++reads;
        return answer;
    }
    Outcome write(const QString&, const QString&) override { return Outcome::Done; }
    Outcome remove(const QString&) override { return Outcome::Done; }
};
} // namespace

class TestHealthProbes : public QObject {
    Q_OBJECT
private slots:
    // The outcome column holds an int, cast back to SecretStore::Outcome in the test, which spares
    // registering the enum with Qt's meta types.
    void keyringOutcomeAfterTheLoad_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("keeps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("password in the keyring")
            << int(SecretStore::Outcome::Done) << "secret" << true << "done";
        QTest::newRow("no password saved") << int(SecretStore::Outcome::NotFound) << "" << true << "notFound";
        QTest::newRow("keyring unreachable")
            << int(SecretStore::Outcome::Unavailable) << "" << true << "unavailable";
        // Same outcome and password as the first row. Only keepsWrites differs, and that alone
        // turns "done" into "file".
        QTest::newRow("password file") << int(SecretStore::Outcome::Done) << "secret" << false << "file";
    }

    void keyringOutcomeAfterTheLoad()
    {
        QFETCH(int, outcome);
        QFETCH(QString, held);
        QFETCH(bool, keeps);
        QFETCH(QString, expected);
        QTemporaryDir directory;
        SettingsStore settings(directory.filePath(QStringLiteral("Zelvanor.conf")));
        AnsweringSecretStore keyring;
        keyring.answer = { static_cast<SecretStore::Outcome>(outcome), held };
        keyring.keeps = keeps;
        bool loaded = false;
        // The load reports through its callback, so the test waits for the flag before it goes on.
        // Posting earlier could find no outcome in the settings store.
        settings.loadSecretStore(
            &keyring, QString::fromLatin1(Keys::SETTS_PASSWORD), this, [&] { loaded = true; });
        QTRY_VERIFY(loaded);

        NotificationBus bus;
        QString posted;
        // Added before the status is posted, since it has to hear that one notification. The
        // lambda writes to a local, which is compared straight after the post: delivery must be
        // finished by then.
        bus.addObserver(this, QString::fromLatin1(Keys::NOTIF_KEYRING_STAT), [&](const Notification& n) {
            posted = n.object.toMap().value(QStringLiteral("outcome")).toString();
        });
        HealthProbes::postLoadedKeyringStatus(bus, settings, keyring);
        QCOMPARE(posted, expected);
        // The one read is the load's own. A count of 2 would mean that posting the status had
        // asked the keyring again.
        QCOMPARE(keyring.reads, 1);
        bus.removeObserver(this);
    }

    void theSettingsRowSaysWhereAnUnusableFileWent()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("Zelvanor.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The group header has no closing bracket, which makes the file impossible to parse as
        // INI.
        file.write("[General\nSETTS_CAM_NAME=Old\n");
        file.close();
        // Opening the store is enough to move the bad file aside; its new path is known right
        // after construction.
        SettingsStore settings(path);
        QVERIFY(!settings.setAsideFilePath().isEmpty());

        NotificationBus bus;
        // Must exist before the status is posted, because it fills its entries from what it hears
        // on the bus.
        StationHealth health(bus);
        HealthProbes::postSettingsStatus(bus, settings);
        const StationHealth::Entry entry = health.entry(StationHealth::Area::Settings);
        // An unusable file is a warning, not a failure: the station can go on with a new one. The
        // text must give both the reason and the place where the old file now lies.
        QCOMPARE(entry.state, HealthRules::State::Warn);
        QVERIFY2(entry.text.contains(settings.setAsideFilePath()), qPrintable(entry.text));
        QVERIFY2(entry.text.contains(QStringLiteral("it cannot be parsed")), qPrintable(entry.text));
        // Report lines open with the state word, then the area and a colon.
        QVERIFY(health.report().startsWith(QStringLiteral("warn settings: ")));
    }
};

QTEST_GUILESS_MAIN(TestHealthProbes)
#include "tst_HealthProbes.moc"
