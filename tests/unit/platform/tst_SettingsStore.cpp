/*
 * Tests SettingsStore against a real file in a temporary directory: defaults, types, damaged
 * files, several threads and the secret that must stay out of the file. Most tests write through
 * one store and then look at the file itself or open a second store on the same path, which acts
 * out a restart. Defaults are registered after construction and answer for keys the file does not
 * hold or holds in a form that cannot be used. SettingsFlag and SettingsText are checked against
 * the store after each kind of change.
 */
#include "LogCapture.h"

#include "app/Defaults.h"
#include "platform/Keys.h"
#include "platform/SecretStore.h"
#include "platform/SettingsFlag.h"
#include "platform/SettingsStore.h"
#include "platform/SettingsText.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <thread>
#include <vector>

using namespace Keys;

namespace {
// A file that cannot be opened reads as empty, the same as one without contents.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function returns, so a store opened afterwards sees all of it. A
// failed open marks the test as failed but leaves only this function.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

bool anyErrorLogged(const LogCapture& log)
{
    for (const QString& line : log.lines()) {
        if (log.flagOf(line) == Log::Flag::Error)
            return true;
    }
    return false;
}
} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
    QTemporaryDir directory;
    QString path() const { return directory.filePath("Zelvanor.conf"); }

private slots:
    // The temporary directory is shared by all tests, so it is emptied before each one. That also
    // takes away files moved aside and the directory that one test puts in the place of the
    // settings file.
    void init()
    {
        QDir(directory.path()).removeRecursively();
        QDir().mkpath(directory.path());
    }

    void firstStartReadsTheDefaults()
    {
        SettingsStore settings(path());
        settings.registerDefaults(Defaults::registered());
        const QVariantMap defaults = Defaults::registered();
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            QCOMPARE(settings.value(it.key()), it.value());
        QCOMPARE(settings.intValue(SETTS_TYPE), 53);
        QVERIFY(!settings.boolValue(SETTS_VERIFIED));
        QVERIFY(!settings.boolValue(SETTS_ARCHIVE));
        QCOMPARE(settings.intValue(SETTS_SECURE), 0);
        // A key without a default gives an invalid value, which tells "never set" from an empty
        // text.
        QVERIFY(!settings.value(SETTS_CAM_ID).isValid());
        QCOMPARE(settings.text(SETTS_USER_ID), QString());
        // Registering and reading defaults must not create the file; only a change does.
        QVERIFY(!QFile::exists(path()));
    }

    void theRevisionMovesWithChangesOnly()
    {
        SettingsStore settings(path());
        quint64 seen = settings.revision();
        // Run in this order on one store: the last step removes the name that the step before it
        // set, so it really changes something.
        const std::vector<std::function<void()>> changes {
            [&] { settings.registerDefaults(Defaults::registered()); },
            [&] { settings.setBool(SETTS_STAMP, true); },
            [&] { settings.setValue(SETTS_CAM_NAME, "Harbour"); }, [&] { settings.remove(SETTS_CAM_NAME); }
        };
        for (const auto& change : changes) {
            change();
            // Only a larger number is required, not the next one, so a change may move the
            // revision by more than one step.
            QVERIFY(settings.revision() > seen);
            seen = settings.revision();
            // Reads change nothing.
            settings.boolValue(SETTS_STAMP);
            settings.text(SETTS_CAM_NAME);
            QCOMPARE(settings.revision(), seen);
        }
    }

    void typesSurviveARestart()
    {
        {
            SettingsStore settings(path());
            settings.registerDefaults(Defaults::registered());
            settings.setValue(SETTS_HTTP_PORT, 8081);
            settings.setBool(SETTS_VERIFIED, true);
            settings.setBool(SETTS_LIVE_LIST, false);
            settings.setValue(SETTS_CAM_NAME, "Porch, east side");
            // Looks like a number, but the leading zeros belong to it: a detour through an integer
            // would give 123.
            settings.setValue(SETTS_CAM_ID, "00123");
            // In an INI file a list of one entry looks just like a plain text, so list() has to
            // make a list of it again.
            settings.setValue(SETTS_DEVICES, QStringList { "Only one" });
            // The comma inside the second entry must not split it: two entries go in, and two, not
            // three, come back.
            settings.setValue(SETTS_DEVICE_STATES, QStringList { "0", "0, 1" });
            // The length is given because the first byte is zero and would otherwise end the data.
            settings.setValue(SETTS_DEVICE_MONIKERS, QByteArray("\x00\x01\xff", 3));
            QVERIFY(settings.flush());
            // Booleans are stored as 1 and 0, which is why the second store gives QVariant(0) for
            // a flag that was set to false.
            QVERIFY(contentsOf(path()).contains("SETTS_VERIFIED=1"));
        }
        SettingsStore settings(path());
        settings.registerDefaults(Defaults::registered());
        QCOMPARE(settings.value(SETTS_HTTP_PORT), QVariant(8081));
        QCOMPARE(settings.value(SETTS_LIVE_LIST), QVariant(0));
        QVERIFY(settings.boolValue(SETTS_VERIFIED));
        QCOMPARE(settings.intValue(SETTS_VERIFIED), 1);
        QCOMPARE(settings.value(SETTS_CAM_NAME), QVariant("Porch, east side"));
        QCOMPARE(settings.text(SETTS_CAM_ID), QStringLiteral("00123"));
        QCOMPARE(settings.list(SETTS_DEVICES), QStringList { "Only one" });
        QCOMPARE(settings.list(SETTS_DEVICE_STATES), (QStringList { "0", "0, 1" }));
        QCOMPARE(settings.data(SETTS_DEVICE_MONIKERS), QByteArray("\x00\x01\xff", 3));
        QCOMPARE(settings.intValue(SETTS_TYPE), 53);
        // Defaults are never written to the file, so a default changed in the program reaches
        // everyone who has not set the key.
        QVERIFY(!contentsOf(path()).contains("SETTS_TYPE"));
    }

    void readsBooleansWrittenAsWords()
    {
        // Written as words, unlike the store's own 1 and 0; they have to read the same through
        // boolValue and intValue.
        writeFile(path(), "[General]\nSETTS_VERIFIED=true\nSETTS_UPNP=false\nSETTS_TYPE=60\n");
        SettingsStore settings(path());
        settings.registerDefaults(Defaults::registered());
        QVERIFY(settings.boolValue(SETTS_VERIFIED));
        QCOMPARE(settings.intValue(SETTS_VERIFIED), 1);
        QVERIFY(!settings.boolValue(SETTS_UPNP));
        QCOMPARE(settings.intValue(SETTS_TYPE), 60);
        // Words for booleans are valid contents and no reason to give the file up.
        QVERIFY(settings.setAsideFilePath().isEmpty());
    }

    void anUnusableFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("isDirectory");
        // The section header lacks its closing bracket.
        QTest::newRow("cannot be parsed") << QByteArray("[General\nSETTS_CAM_NAME=Old\n") << false;
        // The length counts 15 characters up to the equals sign and 3 bytes after it; without it
        // the data would end at the zero byte.
        QTest::newRow("binary") << QByteArray("SETTS_CAM_NAME=\0\x01\xff", 18) << false;
        // A directory in the place of the file makes opening it fail whatever the user's rights
        // are, even for an administrator.
        QTest::newRow("unreadable") << QByteArray() << true;
    }
    void anUnusableFileIsMovedAside()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, isDirectory);
        if (isDirectory)
            QVERIFY(QDir().mkpath(path()));
        else
            writeFile(path(), contents);
        // Created before the store, because the trouble with the file may be logged as early as in
        // the constructor.
        LogCapture log;
        SettingsStore settings(path());
        settings.registerDefaults(Defaults::registered());

        // The default and not "Old": nothing is taken from a file that cannot be parsed as a
        // whole.
        QCOMPARE(settings.text(SETTS_CAM_NAME), QStringLiteral("My Webcam"));
        QCOMPARE(settings.intValue(SETTS_TYPE), 53);
        const QString aside = settings.setAsideFilePath();
        QVERIFY(aside.startsWith(path() + ".broken-"));
        if (isDirectory)
            QVERIFY(QFileInfo(aside).isDir());
        else
            QCOMPARE(contentsOf(aside), contents);
        QVERIFY(anyErrorLogged(log));

        // With the bad file out of the way, the store works on at the original path.
        settings.setValue(SETTS_CAM_NAME, "New");
        QVERIFY(settings.flush());
        QVERIFY(contentsOf(path()).contains("SETTS_CAM_NAME=New"));
    }

    void aValueOfTheWrongTypeFallsBackToItsDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("a word for a boolean") << QString(SETTS_UPNP) << QByteArray("maybe") << 1;
        QTest::newRow("words for a boolean") << QString(SETTS_LIVE_LIST) << QByteArray("yes please") << 1;
        // The unquoted comma makes the INI reader return a list of two texts, which has no meaning
        // as a boolean.
        QTest::newRow("a list for a boolean") << QString(SETTS_LIVE_THUMB) << QByteArray("yes, please") << 1;
        QTest::newRow("a word for a number") << QString(SETTS_ARCHIVE_RATE) << QByteArray("fast") << 5;
    }
    void aValueOfTheWrongTypeFallsBackToItsDefault()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        // The bad line follows four good ones, which must keep their values: one wrong entry does
        // not spoil the file.
        const QByteArray contents = "[General]\nSETTS_VERIFIED=1\nSETTS_CAM_NAME=Old\nSETTS_HTTP_PORT=8090\n"
                                    "SETTS_DEVICES=Porch\n"
            + key.toLatin1() + '=' + line + '\n';
        writeFile(path(), contents);
        LogCapture log;
        SettingsStore settings(path());
        settings.registerDefaults(Defaults::registered());
        // Registered again, as a second part of the program may: still one warning.
        settings.registerDefaults(Defaults::registered());

        // The plain value is the default too, not only the converted ones, so a caller that reads
        // it directly never meets the wrong text.
        QCOMPARE(settings.value(key), QVariant(expected));
        QCOMPARE(settings.intValue(key), expected);
        QCOMPARE(settings.boolValue(key), expected != 0);
        QVERIFY(settings.boolValue(SETTS_VERIFIED));
        QCOMPARE(settings.text(SETTS_CAM_NAME), QStringLiteral("Old"));
        QCOMPARE(settings.intValue(SETTS_HTTP_PORT), 8090);
        QCOMPARE(settings.list(SETTS_DEVICES), QStringList { "Porch" });
        QVERIFY(settings.setAsideFilePath().isEmpty());
        // Reading a wrong value neither moves the file aside nor rewrites it; what the user typed
        // stays until the key is set.
        QCOMPARE(contentsOf(path()), contents);
        QStringList warnings;
        for (const QString& logged : log.lines()) {
            if (log.flagOf(logged) == Log::Flag::Warning)
                warnings << logged;
        }
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(key), qPrintable(warnings.first()));
        QVERIFY(!anyErrorLogged(log));

        // A value written from now on counts again, and survives a restart.
        settings.setValue(key, 0);
        // 0 differs from each default in the table, 1 or 5, so reading it back shows that the
        // written value counts and not the fallback.
        QCOMPARE(settings.intValue(key), 0);
        QVERIFY(settings.flush());
        SettingsStore reopened(path());
        reopened.registerDefaults(Defaults::registered());
        QCOMPARE(reopened.intValue(key), 0);
        QCOMPARE(reopened.text(SETTS_CAM_NAME), QStringLiteral("Old"));
    }

    // Eight threads write 200 keys each, 1600 in all, while this thread keeps changing another
    // key. Every key has its own name, such as "T3_17", so a lost write shows as a missing value
    // and cannot be hidden by a later one.
    void writesFromSeveralThreadsAllLand()
    {
        constexpr int threadCount = 8;
        constexpr int writesPerThread = 200;
        {
            SettingsStore settings(path());
            settings.registerDefaults(Defaults::registered());
            std::vector<std::thread> writers;
            for (int t = 0; t < threadCount; ++t) {
                // The thread number is captured by value, because the loop goes on changing t
                // while the thread runs.
                writers.emplace_back([&settings, t] {
                    for (int i = 0; i < writesPerThread; ++i) {
                        settings.setValue(QStringLiteral("T%1_%2").arg(t).arg(i), i);
                        // Reads are mixed in, so that reading and writing overlap as well.
                        settings.boolValue(SETTS_STAMP);
                    }
                });
            }
            // The store's own saving runs on this thread meanwhile.
            for (int i = 0; i < 200; ++i) {
                settings.setValue(SETTS_CAM_NAME, QString::number(i));
                QCoreApplication::processEvents();
            }
            // The threads use the store by reference and must end before it is destroyed at the
            // end of this block.
            for (auto& writer : writers)
                writer.join();
        }
        // Nothing called flush above, so the first store has to write what was still pending when
        // it was destroyed.
        SettingsStore reopened(path());
        for (int t = 0; t < threadCount; ++t) {
            for (int i = 0; i < writesPerThread; ++i)
                QCOMPARE(reopened.intValue(QStringLiteral("T%1_%2").arg(t).arg(i)), i);
        }
        // The loop on this thread ended with i = 199, and the last write wins.
        QCOMPARE(reopened.text(SETTS_CAM_NAME), QStringLiteral("199"));
    }

    void theSecretNeverReachesTheFile()
    {
        // Declared before the settings and so destroyed after them, because the store holds only a
        // pointer to it.
        MemorySecretStore secrets;
        SettingsStore settings(path());
        settings.registerDefaults(Defaults::registered());
        // From this call on the named key is read from and written to the secret store instead of
        // the file.
        settings.setSecretStore(&secrets, SETTS_PASSWORD);
        QCOMPARE(settings.text(SETTS_PASSWORD), QString());
        settings.setValue(SETTS_PASSWORD, "s3cret-pw");
        // An ordinary setting beside the secret, so that the flush has something to write to the
        // file.
        settings.setValue(SETTS_USERNAME, "someone");
        QVERIFY(settings.flush());
        QCOMPARE(settings.text(SETTS_PASSWORD), QStringLiteral("s3cret-pw"));
        // The secret is filed under the path of the settings file, so stores on different files do
        // not share one.
        QCOMPARE(secrets.read(path()).value, QStringLiteral("s3cret-pw"));
        QVERIFY(!contentsOf(path()).contains("s3cret-pw"));
    }

    void aClearTextSecretMovesToTheSecretStore()
    {
        writeFile(path(), "[General]\nSETTS_PASSWORD=old-clear\nSETTS_USERNAME=someone\n");
        MemorySecretStore secrets;
        SettingsStore settings(path());
        settings.registerDefaults(Defaults::registered());
        // The move happens within this call: the file is checked below without a flush, and the
        // clear text must already be gone from it while the other setting stays.
        settings.setSecretStore(&secrets, SETTS_PASSWORD);
        QCOMPARE(settings.text(SETTS_PASSWORD), QStringLiteral("old-clear"));
        QCOMPARE(secrets.read(path()).value, QStringLiteral("old-clear"));
        QVERIFY(!contentsOf(path()).contains("old-clear"));
        QVERIFY(contentsOf(path()).contains("SETTS_USERNAME=someone"));
    }

    void withoutASecretStoreTheSecretIsKeptForTheRunOnly()
    {
        writeFile(path(), "[General]\nSETTS_PASSWORD=old-clear\n");
        MemorySecretStore secrets;
        // Makes the secret store refuse its work, as on a system that has none.
        secrets.available = false;
        LogCapture log;
        {
            SettingsStore settings(path());
            settings.registerDefaults(Defaults::registered());
            settings.setSecretStore(&secrets, SETTS_PASSWORD);
            QCOMPARE(settings.text(SETTS_PASSWORD), QStringLiteral("old-clear"));
            // Neither of the two new passwords may reach the file; they are held in memory for
            // this run, and the later one wins.
            settings.setValue(SETTS_PASSWORD, "new-secret");
            settings.setValue(SETTS_PASSWORD, "newer-secret");
            QCOMPARE(settings.text(SETTS_PASSWORD), QStringLiteral("newer-secret"));
            QVERIFY(settings.flush());
        }
        QVERIFY(!contentsOf(path()).contains("new"));
        // The old clear text stays, as there is nowhere to move it and removing it would lose the
        // user's password.
        QVERIFY(contentsOf(path()).contains("SETTS_PASSWORD=old-clear"));
        int warnings = 0;
        for (const QString& line : log.lines())
            warnings += log.flagOf(line) == Log::Flag::Warning ? 1 : 0;
        // One warning for the whole run, although the old password could not be moved and two new
        // ones could not be stored.
        QCOMPARE(warnings, 1);
    }

    void aFlagReadsWhatTheStoreHoldsAfterEveryKindOfChange()
    {
        SettingsStore settings(path());
        settings.registerDefaults(Defaults::registered());
        const SettingsFlag stamp(settings, SETTS_STAMP);
        SettingsStore otherWriter(path());
        // The steps run in order on the same store and build on each other: "a new default" only
        // shows because the step before it removed the key.
        const std::vector<std::pair<const char*, std::function<void()>>> changes {
            { "nothing yet", [] {} },
            { "set on", [&] { settings.setBool(SETTS_STAMP, true); } },
            { "set as a word", [&] { settings.setValue(SETTS_STAMP, QStringLiteral("false")); } },
            { "set as a number", [&] { settings.setValue(SETTS_STAMP, 1); } },
            { "removed", [&] { settings.remove(SETTS_STAMP); } },
            { "a new default",
                [&] {
                    settings.registerDefaults({ { SETTS_STAMP, 1 } });
                } },
            { "written by another store and read back",
                [&] {
                    otherWriter.setBool(SETTS_STAMP, false);
                    QVERIFY(otherWriter.flush());
                    // The flush also takes in what others wrote to the file, and the flag must
                    // notice that although nothing was set through its own store.
                    QVERIFY(settings.flush());
                } },
        };
        // One entry for each step above: after "removed" the registered default, false, is back;
        // the new default 1 then turns it on, and the other store's value turns it off again.
        const std::vector<bool> expected { false, true, false, true, false, true, false };
        for (std::size_t i = 0; i < changes.size(); ++i) {
            changes[i].second();
            QVERIFY2(stamp.value() == expected[i], changes[i].first);
            QCOMPARE(stamp.value(), settings.boolValue(SETTS_STAMP));
        }
    }

    void aTextReadsWhatTheStoreHoldsAfterEveryKindOfChange()
    {
        SettingsStore settings(path());
        // No defaults are registered here, so the text starts out empty and is empty again after
        // "removed".
        settings.remove(SETTS_FOLDER);
        const SettingsText folder(settings, SETTS_FOLDER);
        SettingsStore otherWriter(path());
        const std::vector<std::pair<const char*, std::function<void()>>> changes {
            { "nothing yet", [] {} },
            { "set", [&] { settings.setValue(SETTS_FOLDER, QStringLiteral("f1")); } },
            { "set again", [&] { settings.setValue(SETTS_FOLDER, QStringLiteral("f2")); } },
            { "removed", [&] { settings.remove(SETTS_FOLDER); } },
            { "a new default",
                [&] {
                    settings.registerDefaults({ { SETTS_FOLDER, QStringLiteral("f3") } });
                } },
            { "written by another store and read back",
                [&] {
                    otherWriter.setValue(SETTS_FOLDER, QStringLiteral("f4"));
                    QVERIFY(otherWriter.flush());
                    QVERIFY(settings.flush());
                } },
        };
        const QStringList expected { QString(), "f1", "f2", QString(), "f3", "f4" };
        for (std::size_t i = 0; i < changes.size(); ++i) {
            changes[i].second();
            // The name of the step is the message, so a failure tells which kind of change was
            // missed.
            QVERIFY2(folder.value() == expected[int(i)], changes[i].first);
            QCOMPARE(folder.value(), settings.text(SETTS_FOLDER));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_SettingsStore.moc"
